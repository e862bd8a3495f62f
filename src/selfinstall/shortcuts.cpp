/*
 * Replaces the launcher's shortcut links with fresh ones and reports them as JSON.
 * create_shortcuts passes the places the platform names to write_shortcuts, which checks them
 * before it changes anything on disk, then removes and rewrites one link after another, each on
 * its own thread. The first failure ends the run with an error, and links written before it stay
 * in place.
 */
#include "selfinstall/shortcuts.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "main/text.hpp"
#include "platform/environment.hpp"
#include "platform/known_folders.hpp"
#include "platform/shell_link.hpp"

namespace velmo::selfinstall {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kShortcutName = "Velmo";

struct LinkJob {
  fs::path link, target, folder, icon;
};

// Each link is written on a short-lived thread of its own, as the Windows shell object wants
// a thread whose COM state it owns.
Status write_shortcut_on_thread(const LinkJob& job) {
  // Empty means the writer threw; a held FileError that tests true means it ran and failed.
  std::optional<platform::FileError> outcome;
  std::thread writer([&] {
    // An exception that left the thread's function would end the whole process through
    // std::terminate.
    try {
      outcome = platform::write_shell_link(job.link, job.target, job.folder, job.icon);
    } catch (...) {
      outcome.reset();
    }
  });
  // The thread uses job and outcome by reference, so it must end before outcome is read or this
  // function returns.
  writer.join();
  if (!outcome) return fail("The shortcut writer stopped");
  if (*outcome) return fail(Error::os(outcome->code, outcome->message));
  return {};
}

Status remove_old_link(const fs::path& link) {
  std::error_code ec;
  fs::remove(link, ec);
  // A link that was not there is fine: the goal is only that none is left.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::replacing), display_path(link))));
  }
  return {};
}

}  // namespace

ShortcutPlaces current_shortcut_places() {
  return {platform::executable_path(), platform::desktop_folder(), platform::start_menu_programs()};
}

Result<WrittenShortcuts> write_shortcuts(const ShortcutPlaces& places) {
  if (!places.exe) return fail(Error("The launcher's path could not be read").context("Locating the launcher's exe"));
  if (!places.menu || places.menu->empty()) return fail("The applications folder is not set");
  const fs::path exe = *places.exe;
  const fs::path folder = exe.parent_path();
  if (folder.empty()) return fail("The launcher's folder could not be found");
  // A desktop entry is read line by line: a line break in the path would end the Exec line there
  // and start whatever follows it as a key of its own.
  if (path_text(exe).find_first_of("\r\n") != std::string::npos) {
    return fail(fmt::format("A shortcut cannot start {}: its path holds a line break", display_path(exe)));
  }

  const fs::path name = platform::shortcut_file_name(kShortcutName);
  WrittenShortcuts out;
  std::vector<fs::path> links;
  std::error_code ec;
  // Passing ec keeps a Desktop that cannot be examined from throwing; it counts as missing.
  if (places.desktop && !places.desktop->empty() && fs::is_directory(*places.desktop, ec)) {
    links.push_back(*places.desktop / name);
  } else {
    // An unknown Desktop gives an empty path here, not nothing, so create_shortcuts still answers
    // a non-null missingDesktop.
    out.missing_desktop = places.desktop.value_or(fs::path());
  }
  links.push_back(*places.menu / name);
  // create_directories returns false for a folder that already exists, so the error code is tested
  // instead of the result.
  if (fs::create_directories(*places.menu, ec); ec) {
    return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::creating), display_path(*places.menu))));
  }
  for (const fs::path& link : links) {
    if (auto removed = remove_old_link(link); !removed) return fail(removed.error());
    if (auto done = write_shortcut_on_thread({link, exe, folder, exe}); !done) {
      return fail(std::move(done.error()).context(fmt::format("Creating the shortcut {}", display_path(link))));
    }
    out.links.push_back(link);
  }
  return out;
}

Result<nlohmann::ordered_json> create_shortcuts() {
  auto written = write_shortcuts(current_shortcut_places());
  if (!written) return fail(written.error());
  nlohmann::ordered_json links = nlohmann::ordered_json::array();
  for (const fs::path& link : written->links) links.push_back(display_path(link));
  nlohmann::ordered_json out;
  out["links"] = std::move(links);
  out["missingDesktop"] = written->missing_desktop ? nlohmann::ordered_json(display_path(*written->missing_desktop))
                                                   : nlohmann::ordered_json(nullptr);
  return out;
}

}  // namespace velmo::selfinstall
