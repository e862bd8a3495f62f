/*
 * Drives the command bridge as the page would: a command name and JSON arguments go in, and one
 * reply comes back through a callback, on another thread or at once when no thread can be had.
 * Harness::call turns that into a plain call that waits, and most bridge tests go through it. The
 * other tests take the parts alone: the command table, the blocking pool, the reading of page
 * messages, the reply envelope and the guard around a command's body. Many error texts are
 * compared word for word, so a change of wording has to be made here as well.
 */
#include "main/bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <system_error>

#include "main/args.hpp"
#include "settings/config_json.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Dispatches one call and waits for its one reply.
struct Harness {
  Bridge bridge{Launcher::create("/tmp/velmo-bridge-test"), App{}};

  // Two layers of result: nullopt means that no command has this name, while a Reply without a
  // value means that the command was found and answered with a failure. Tests check the outer
  // layer before they look at the inner one.
  std::optional<Reply> call(const std::string& name, Json args = Json::object()) {
    // The callback shares ownership of the promise and the counter, so an answer that arrives
    // after this function has returned still finds them alive.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    auto count = std::make_shared<std::atomic<int>>(0);
    bool routed = bridge.dispatch(name, std::move(args), nullptr, [promise, count](Reply r) {
      // A second set_value would throw inside the bridge, so later answers are just counted.
      if (count->fetch_add(1) == 0) promise->set_value(std::move(r));
    });
    // An unknown name gets no answer, so waiting for one would use up the full ten seconds.
    if (!routed) return std::nullopt;
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready) << name;
    // Once the bridge is idle a second answer has had its chance to arrive. Reading the counter
    // before this could miss it.
    bridge.wait_idle();
    EXPECT_EQ(count->load(), 1) << name << " answered more than once";
    return future.get();
  }
};

// The set drops repeated names, so 43 rows and 43 names together prove that no name occurs twice.
// A new command changes both numbers, and the 17 as well if it runs sync.
TEST(CommandTable, HasTheFortyThreeCommandsWithTheirModes) {
  const auto& table = command_table();
  EXPECT_EQ(table.size(), 43u);
  std::set<std::string_view> names;
  size_t sync = 0;
  for (const auto& c : table) {
    names.insert(c.name);
    sync += c.mode == Mode::sync;
    // Every name has 6 to 23 characters; a shorter or longer one needs these bounds moved.
    EXPECT_GE(c.name.size(), 6u);
    EXPECT_LE(c.name.size(), 23u);
  }
  EXPECT_EQ(names.size(), 43u);
  // clear_shader_cache and import_saves wait for their locks, so they run async
  EXPECT_EQ(sync, 17u);
}

// Names are matched by exact case. An unknown one is not routed, and the text for it comes from a
// separate function.
TEST(Bridge, UnknownAndCaseChangedNamesAreNotRouted) {
  Harness h;
  EXPECT_FALSE(h.call("nope"));
  EXPECT_FALSE(h.call("Stop_process"));
  EXPECT_FALSE(h.call("STOP_BENCHMARK"));
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(Bridge, BadInputIsAnsweredBeforeTheBody) {
  Harness h;
  struct Case {
    std::string name;
    Json args;
    std::string error;
  };
  // Inputs are decoded in a fixed order. The first row reaches `kind`, so an empty object already
  // decodes as a config, and fields left out of it are no error.
  std::vector<Case> cases = {
      {"start_process", Json{{"config", Json::object()}, {"changes", Json::object()}, {"diagnostic", false}},
       "invalid args `kind` for command `start_process`: command start_process missing required key kind"},
      {"start_process", Json{{"config", Json::object()}, {"kind", "Play"}},
       "invalid args `kind` for command `start_process`: unknown variant `Play`, expected one of `play`, "
       "`shaders`, `profile`"},
      {"open_link", Json{{"name", 5}},
       "invalid args `name` for command `open_link`: [json.exception.type_error.302] type must be string, "
       "but is number"},
      {"check_path", Json{{"key", "gameDir"}},
       "invalid args `path` for command `check_path`: command check_path missing required key path"},
      {"import_runtime", Json{{"taverinExe", "/x"}, {"id", "a"}, {"files", Json::array({"a", 1})}},
       "invalid args `files` for command `import_runtime`: [json.exception.type_error.302] type must be "
       "string, but is number"},
      // Bytes are whole numbers 0 to 255: never narrowed into other bytes.
      {"save_benchmark_report", Json{{"png", Json::array({137, 300})}},
       "invalid args `png` for command `save_benchmark_report`: invalid value: 300, expected a byte "
       "from 0 to 255"},
      {"save_benchmark_report", Json{{"png", Json::array({-1})}},
       "invalid args `png` for command `save_benchmark_report`: invalid value: -1, expected a byte "
       "from 0 to 255"},
      {"save_benchmark_report", Json{{"png", Json::array({1.5})}},
       "invalid args `png` for command `save_benchmark_report`: invalid value: 1.5, expected a byte "
       "from 0 to 255"},
      // Changes are an object of texts, not a list of pairs.
      {"save_settings", Json{{"dataDir", "/d"}, {"changes", Json::array({Json::array({"a", "b"})})}},
       "invalid args `changes` for command `save_settings`: [json.exception.type_error.302] type must be "
       "object, but is array"},
      {"save_settings", Json{{"dataDir", "/d"}, {"changes", Json{{"a", 1}}}},
       "invalid args `changes` for command `save_settings`: [json.exception.type_error.302] type must be "
       "string, but is number"},
  };
  // A benchmark request is an object or an array.
  const Json config = *config_to_json(Config{});
  // The config has to decode here, or the error would name it instead of the request.
  cases.push_back({"start_benchmark", Json{{"config", config}, {"request", 5}},
                   "invalid args `request` for command `start_benchmark`: "
                   "[json.exception.type_error.302] type must be object or array, but is number"});
  for (const auto& c : cases) {
    auto r = h.call(c.name, c.args);
    ASSERT_TRUE(r) << c.name;
    // error() may be read only when there is no value, so this check has to end the test.
    ASSERT_FALSE(r->has_value()) << c.name;
    EXPECT_EQ(r->error(), c.error);
  }
  // The first bad input is the one named: a bad config, and the kind is not looked at.
  auto bad_config = h.call("start_process", Json{{"config", 5}, {"kind", "nope"}});
  ASSERT_TRUE(bad_config && !bad_config->has_value());
  EXPECT_TRUE(bad_config->error().starts_with("invalid args `config` for command `start_process`: "))
      << bad_config->error();
  // The refusals for start_process came before its body, so nothing may be marked as running.
  EXPECT_FALSE(operation_running(*h.bridge.state().process));
}

TEST(Bridge, OptionalInputsMayBeMissingOrNull) {
  Harness h;
  // Decoding passes; the body answers (a search that never fails), or says this build lacks it.
  auto r = h.call("find_saves", Json{{"dataDir", "/d"}, {"gameDir", nullptr}});
  ASSERT_TRUE(r && r->has_value()) << r->error();
  EXPECT_TRUE((*r)->is_array());
  // The request in its array form, read by position. Its second element reads as 1 and is refused
  // as 300 further down.
  Json request = Json::array({"docks", 1, false, false, "", Json::array()});
  auto r3 = h.call("start_benchmark", Json{{"config", *config_to_json(Config{})}, {"request", request}});
  ASSERT_TRUE(r3 && !r3->has_value());
  // The body may fail for reasons of its own, such as a missing program. What counts is that the
  // failure does not come from decoding.
  EXPECT_EQ(r3->error().find("invalid args"), std::string::npos) << r3->error();
  // A request that does not read is a bad input, answered before the body.
  request[1] = 300;
  auto bad = h.call("start_benchmark", Json{{"config", *config_to_json(Config{})}, {"request", request}});
  ASSERT_TRUE(bad && !bad->has_value());
  EXPECT_TRUE(bad->error().starts_with("invalid args `request` for command `start_benchmark`: ")) << bad->error();
  // The other inputs of this command are left out on purpose, and decoding must accept that.
  auto r2 = h.call("install_runtimes", Json{{"taverinExe", "/c/taverin.exe"}});
  ASSERT_TRUE(r2 && !r2->has_value());
  EXPECT_EQ(r2->error().find("invalid args"), std::string::npos) << r2->error();
}

TEST(Bridge, FlagCommandsAnswerNullAndSetTheSharedCells) {
  Harness h;
  Launcher copy = h.bridge.state();  // a background task's copy sees the same cells
  auto r = h.call("stop_benchmark");
  ASSERT_TRUE(r && r->has_value());
  EXPECT_TRUE(r->value().is_null());
  EXPECT_EQ(copy.benchmark->stop.load(), 1);
  auto c = h.call("cancel_game_files_check");
  ASSERT_TRUE(c && c->has_value());
  EXPECT_TRUE(copy.game_files_cancel->load());
  // Nothing was started in this harness, and stopping still answers null instead of a failure.
  auto s = h.call("stop_process");
  ASSERT_TRUE(s && s->has_value());
  EXPECT_TRUE(s->value().is_null());
}

TEST(Bridge, HardwareInfoAnswersItsSevenKeys) {
  Harness h;
  auto r = h.call("hardware_info");
  ASSERT_TRUE(r && r->has_value());
  std::vector<std::string> keys;
  for (auto it = r->value().begin(); it != r->value().end(); ++it) keys.push_back(it.key());
  // The keys are compared as a list, so their order is part of the contract: it is not
  // alphabetical and depends on Json keeping the order of insertion. The values differ between
  // machines and are left alone.
  EXPECT_EQ(keys, (std::vector<std::string>{"gpu", "vendor", "series", "vramBytes", "logicalCores", "os", "driver"}));
}

// All 50 calls are handed in by this thread without waiting in between, so a pool of several
// workers could mix them up. The callbacks refer to locals of the test, which therefore must
// outlive the last one.
TEST(Bridge, SyncCommandsRunInArrivalOrderOffTheCallersThread) {
  Harness h;
  std::mutex m;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::promise<void> all;
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    h.bridge.dispatch("stop_benchmark", Json::object(), nullptr, [&, i](Reply) {
      std::lock_guard lock(m);
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
      // Counting happens under the lock, so exactly one callback sees 50 and sets the promise.
      if (++answered == 50) all.set_value();
    });
  }
  ASSERT_EQ(all.get_future().wait_for(10s), std::future_status::ready);
  // The promise is set while the last callback still holds the lock. Waiting here lets it return
  // before the vectors are read without the lock and before the mutex is destroyed.
  h.bridge.wait_idle();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  // One thread for all of them, and not the caller's: a sync command does not hold up whoever
  // dispatched it.
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(BlockingPool, AJobWaitingForAnotherNeverStarvesIt) {
  // Like a cache clearing that waits for a long job's lock: both must make progress at once.
  BlockingPool pool;
  std::promise<void> first_started, second_done;
  auto second = second_done.get_future().share();
  std::atomic<bool> ok{false};
  // If the pool queued the second job behind this one, the wait would run out after ten seconds
  // and leave ok false, so the test fails instead of hanging.
  pool.run([&] {
    first_started.set_value();
    ok = second.wait_for(10s) == std::future_status::ready;
  });
  // The second job is handed in only once the first is surely occupying its thread.
  first_started.get_future().wait();
  pool.run([&] { second_done.set_value(); });
  pool.wait_idle();
  EXPECT_TRUE(ok);
}

// With a bound of 2 the third job is turned away when it is handed in, not queued for later, and
// its caller learns why.
TEST(BlockingPool, AJobBeyondTheBoundIsRefusedAndThreadsAreReused) {
  BlockingPool pool(2);
  std::promise<void> release;
  auto go = release.get_future().share();
  std::atomic<int> started{0};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(pool.run([&] {
      ++started;
      go.wait();
    }));
  }
  // The test does not wait for the two jobs to begin, so a job has to count against the bound from
  // the moment it is accepted.
  auto refused = pool.run([] { ADD_FAILURE() << "a refused job ran"; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "2 tasks are already running");
  // The jobs wait for this, so it has to come before wait_idle, which would otherwise not return.
  release.set_value();
  pool.wait_idle();
  EXPECT_EQ(started.load(), 2);
  // The two threads are free again and take new jobs.
  std::atomic<int> later{0};
  // Two more jobs fit only if the finished ones gave their places back; otherwise these would be
  // refused with the same text as above.
  for (int i = 0; i < 2; ++i) {
    auto handed = pool.run([&] { ++later; });
    EXPECT_TRUE(handed) << handed.error();
  }
  pool.wait_idle();
  EXPECT_EQ(later.load(), 2);
}

TEST(Bridge, ACommandThatCannotGetAThreadIsAnsweredWithAFailure) {
  // Takes the place of the function that starts threads and fails the way std::thread does when
  // the system has none left.
  auto refuse = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  Bridge bridge(Launcher::create("/tmp/velmo-bridge-test"), App{}, kMaxBlockingThreads, refuse);
  std::optional<Reply> got;
  // The callback may write to a local without a lock because the answer comes on this thread,
  // before dispatch returns. The command still counts as routed.
  bool routed = bridge.dispatch("current_save", Json{{"dataDir", "/d"}}, nullptr,
                                [&](Reply r) { got = std::move(r); });
  EXPECT_TRUE(routed);
  ASSERT_TRUE(got.has_value()) << "answered at once, on the caller's thread";
  ASSERT_FALSE(got->has_value());
  // The words between the brackets come from the system and vary, so only the start and the end
  // are compared.
  EXPECT_TRUE(got->error().starts_with(
      "The launcher could not start current_save now: the system refused a new thread ("))
      << got->error();
  EXPECT_TRUE(got->error().ends_with("). Try again in a moment.")) << got->error();
}

// Text that opens `depth` arrays inside each other around `inner`.
std::string nested(size_t depth, std::string_view inner = "") {
  // For example, nested(2, "1") is "[[1]]".
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(PageMessage, IsReadOrRefusedWithoutEverBuildingADeepTree) {
  const std::string unreadable = "The launcher could not read this request";
  const std::string too_deep = unreadable + ": it is nested more than 128 levels deep";
  struct Case {
    std::string text;
    std::string error;  // empty: read
  };
  // The outer object and args are two levels, so nested(126) makes 128 and is read, while
  // nested(127) makes 129 and is refused. Depth is judged before shape: 100,000 bare brackets are
  // called too deep, although an array would be no request at any depth.
  const Case cases[] = {
      {R"({"kind":"command","name":"bootstrap","args":{}})", ""},
      {R"({"kind":"command","name":"bootstrap"})", ""},
      // Brackets inside texts are no nesting.
      {R"({"kind":"command","name":"check_path","args":{"path":")" + std::string(500, '[') + R"("}})", ""},
      {R"({"kind":"command","name":"x","args":{"a":)" + nested(126) + "}}", ""},
      {R"({"kind":"command","name":"x","args":{"a":)" + nested(127) + "}}", too_deep},
      {R"({"kind":"command","name":"nope","args":)" + nested(100'000) + "}", too_deep},
      {nested(100'000), too_deep},
      {R"({"kind":"command","args":{}})", unreadable},
      {R"({"kind":"command","name":5})", unreadable},
      {"[]", unreadable},
      {"{", unreadable},
      {"", unreadable},
      // The library's reader would stop at the NUL and read the message before it.
      {std::string(R"({"kind":"command","name":"bootstrap"})") + '\0' + "junk", unreadable},
  };
  for (const auto& c : cases) {
    auto m = read_page_message(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(m) << c.text.substr(0, 80) << ": " << m.error();
      EXPECT_EQ(m->kind, "command");
      // The second row has no args at all, and the command still gets an empty object.
      EXPECT_TRUE(m->args.is_object());
    } else {
      ASSERT_FALSE(m) << c.text.substr(0, 80);
      EXPECT_EQ(m.error(), c.error) << c.text.substr(0, 80);
    }
  }
}

TEST(Bridge, ArgumentsNestedTooDeeplyAreRefusedBeforeAnyCopy) {
  Harness h;
  // Read without recursion, as the page's message would be if it came another way.
  auto deep = [](size_t depth) {
    // The object around the arrays is one level, so deep(127) is exactly 128 and passes the limit.
    // Copying a tree of 100,000 levels recurses once per level and could exhaust the stack, so the
    // refusal has to come first.
    return Json::parse(R"({"config":)" + nested(depth) + "}");
  };
  auto r = h.call("save_config", deep(100'000));
  ASSERT_TRUE(r && !r->has_value());
  EXPECT_EQ(r->error(),
            "The command save_config was refused: its arguments are nested more than 128 levels deep");
  auto a = h.call("prepare_status", deep(100'000));
  ASSERT_TRUE(a && !a->has_value());
  EXPECT_NE(a->error().find("nested more than 128 levels"), std::string::npos) << a->error();
  // The name is looked up first: an unknown command is not routed, however deep its arguments are.
  EXPECT_FALSE(h.call("nope", deep(100'000)));

  // At the limit the arguments reach the decoder, which names what is wrong with them.
  auto at_limit = h.call("save_config", deep(127));
  ASSERT_TRUE(at_limit && !at_limit->has_value());
  EXPECT_TRUE(at_limit->error().starts_with("invalid args `config` for command `save_config`: "))
      << at_limit->error();
}

// UTF-8 text passes through unescaped. In the last case the byte E9 at index 8 announces a longer
// character, but "r" (0x72) follows at index 9, so the library throws and its message becomes the
// error of a valid envelope.
TEST(Bridge, TheEnvelopeCarriesTheValueOrTheWritersMessage) {
  EXPECT_EQ(reply_envelope(Json{{"path", "/games/Zérath"}}),
            R"({"ok":true,"value":{"path":"/games/Zérath"}})");
  EXPECT_EQ(reply_envelope(std::unexpected(std::string("Unknown link"))),
            R"({"ok":false,"error":"Unknown link"})");
  // A path that is not UTF-8 is refused as a whole, never handed over altered.
  EXPECT_EQ(reply_envelope(Json(std::string("/games/Z\xE9rath"))),
            R"({"ok":false,"error":"[json.exception.type_error.316] invalid UTF-8 byte at index 9: 0x72"})");
}

TEST(Bridge, ABodyThatThrowsIsAFailureReply) {
  // A command made up for this test and run through the guard directly, without a bridge or a
  // thread. The exception's own text must appear after the command's name, so the page learns the
  // cause.
  CommandSpec spec{"boom_now", Mode::sync, [](const Invocation&) -> Reply { throw std::runtime_error("disk gone"); }};
  Launcher state;
  App app;
  Json args = Json::object();
  auto r = run_guarded(spec, Invocation{"boom_now", args, state, app, nullptr});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The command boom_now failed unexpectedly: disk gone");
}

}  // namespace
}  // namespace velmo
