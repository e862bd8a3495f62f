#include "platform/process_job.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform_test_support.hpp"
#include "support/process_ended.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

using test::fake_program;

ProcessJob start_or_fail(std::vector<std::string> args, const ChildSpec::OutputFiles* files = nullptr) {
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = std::move(args);
  if (files) spec.output_files = *files;
  ProcessJob job;
  JobError error;
  EXPECT_TRUE(ProcessJob::start(spec, job, error)) << error.code << ": " << error.text;
  return job;
}

// Polls as the benchmark does; false when the child is still there after the patience.
bool wait_exited(ProcessJob& job, std::chrono::seconds patience = std::chrono::seconds(20)) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    bool done = false;
    int code = 0;
    if (!job.exited(done, code)) return false;
    if (done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool wait_ended(std::uint32_t pid) {
  for (int i = 0; i < 2000; ++i) {
    if (test::process_ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProcessJob, OutputGoesToItsFilesEachCreatedOrEmptied) {
  test::TempDir dir;
  ChildSpec::OutputFiles files{dir.write("out.log", "an older run's long output\n"), dir / "err.log"};
  ProcessJob job = start_or_fail({"streams", "to out", "to err", "4"}, &files);
  ASSERT_TRUE(wait_exited(job));
  // Polling leaves the exited child in place until the job ends.
  bool done = false;
  int code = 0;
  EXPECT_TRUE(job.exited(done, code));
  EXPECT_TRUE(done);
  EXPECT_EQ(job.end(), 0);
  EXPECT_EQ(test::read_text(files.out), "to out");
  EXPECT_EQ(test::read_text(files.err), "to err");
  EXPECT_EQ(job.end(), 0);  // a second end does nothing
}

TEST(ProcessJob, EndingItEndsTheChildAndWhatItStarted) {
  test::TempDir dir;
  ProcessJob job = start_or_fail({"spawn", test::utf8(dir / "holder.pid")});
  auto holder = test::read_pid_file(dir / "holder.pid");
  ASSERT_TRUE(holder);
  const std::uint32_t child = job.id();
  EXPECT_FALSE(test::process_ended(child));
  EXPECT_FALSE(test::process_ended(*holder));
  EXPECT_EQ(job.end(), 0);
  EXPECT_TRUE(test::process_ended(child));
  EXPECT_TRUE(wait_ended(*holder)) << "pid " << *holder;
}

TEST(ProcessJob, WhatAChildLeftRunningWhenItExitedEndsWithTheJob) {
  test::TempDir dir;
  ProcessJob job = start_or_fail({"orphan", test::utf8(dir / "holder.pid")});
  ASSERT_TRUE(wait_exited(job));
  auto holder = test::read_pid_file(dir / "holder.pid");
  ASSERT_TRUE(holder);
  EXPECT_FALSE(test::process_ended(*holder));
  {
    ProcessJob gone = std::move(job);  // ends as it goes out of scope
  }
  EXPECT_TRUE(wait_ended(*holder)) << "pid " << *holder;
}

TEST(ProcessJob, AProgramThatCannotStartSaysSoAtItsStart) {
  test::TempDir dir;
  ChildSpec spec;
  spec.program = dir / "missing.exe";
  ProcessJob job;
  JobError error;
  EXPECT_FALSE(ProcessJob::start(spec, job, error));
  EXPECT_EQ(error.step, JobStep::start);
  EXPECT_NE(error.code, 0);
  EXPECT_FALSE(error.text.empty());
  EXPECT_EQ(job.id(), 0u);
}

}  // namespace
}  // namespace velmo::platform
