/*
 * Fetches, imports and removes the files of runtime packages. Downloads and files chosen by the
 * player end in the same kind of list, in which each row file is paired with a temporary file
 * holding its content. check_authenticode_signer goes over that list first and
 * place_verified_files then moves it into the package folder, so no file gets its final name
 * before the whole list has passed. The list points into the rows of the table, so those rows must
 * outlive it. Steps and byte counts go out as progress events along the way.
 */
#include "runtimes/runtime_install.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "main/entry_name.hpp"
#include "main/file_digest.hpp"
#include "main/zip_reader.hpp"
#include "platform/authenticode.hpp"
#include "main/text.hpp"

namespace velmo::runtimes {
namespace fs = std::filesystem;

namespace {

using Verified = std::vector<VerifiedFile>;

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

// An unknown total is sent as null rather than left out, so the payload has the same four keys for
// a download and for a plain step.
void send_progress(const App& app, std::string_view id, std::string_view message, std::uint64_t bytes,
                   std::optional<std::uint64_t> total) {
  nlohmann::ordered_json payload;
  payload["id"] = id;
  payload["message"] = message;
  payload["bytes"] = bytes;
  payload["total"] = total ? nlohmann::ordered_json(*total) : nlohmann::ordered_json(nullptr);
  app.emit(kRuntimeProgressEvent, payload);
}

void send_step(const App& app, std::string_view id, std::string_view message) {
  send_progress(app, id, message, 0, std::nullopt);
}

// The returned source holds a reference to `file`, which must stay open and in scope while the
// source is used. Reading starts wherever the file stands, so a caller that has already read it
// must rewind first.
ByteSource file_source(platform::File& file) {
  return [&file](std::span<std::byte> buf) -> Result<size_t> {
    size_t got = 0;
    if (auto e = file.read(buf, got)) return fail(file_error(e));
    return got;
  };
}

// The length test must come first: for a three-letter name, size() - 4 would wrap round to a huge
// offset and substr would throw.
bool ends_with_dll(std::string_view name) {
  return name.size() >= 4 && equals_ignore_ascii_case(name.substr(name.size() - 4), ".dll");
}

// The first file of the row whose pin equals the digest.
const RuntimeFileSpec* file_with_digest(const RuntimePackageSpec& row, std::string_view digest) {
  for (const auto& file : row.files) {
    if (file.sha256.size() == digest.size() && equals_ignore_ascii_case(file.sha256, digest)) {
      return &file;
    }
  }
  return nullptr;
}

using EntryExtractor = Result<TempFile> (*)(const ByteSource&, const fs::path&, const RuntimeFileSpec&);

// Every file of the row out of the open archive, in table order; the first failure stops.
Status extract_package_files(ZipReader& archive, const RuntimePackageSpec& row, const fs::path& folder,
                             EntryExtractor extract, Verified& out) {
  for (const auto& file : row.files) {
    // The archive is searched by `path`, while the file is later placed under `name`:
    // bin/libxess_fg.dll in the archive becomes libxess_fg.dll in the package folder.
    auto entry = archive.entry(std::string(file.path));
    if (!entry) {
      return fail(std::move(entry.error()).context(
          fmt::format(fmt::runtime(texts::finding_in_runtime_archive), file.path)));
    }
    auto temp = extract(*entry, folder, file);
    if (!temp) return fail(std::move(temp.error()));
    // Keeps a pointer to the row's own entry, not a copy. Entries added before a later failure
    // stay in `out`, and the callers drop them by returning without placing anything.
    out.push_back({&file, std::move(*temp)});
  }
  return {};
}

// The archive at `path` (`length` bytes, whose digest was taken as it was read or written): its
// pinned size and digest, then its files.
Status verify_archive(const ArchiveSource& source, const RuntimePackageSpec& row, const fs::path& path,
                      std::string_view digest, std::uint64_t length, const fs::path& folder,
                      EntryExtractor extract, Verified& out) {
  // The cheap comparison comes first and only where the row pins a size. A row that pins neither
  // size nor digest for its archive, such as sdl, goes straight on to opening it.
  if (source.size && *source.size != length) {
    return fail(fmt::format("Size mismatch for the runtime archive. Expected {} bytes, received {}",
                            *source.size, length));
  }
  if (source.sha256) {
    if (auto s = check_sha256_hex(digest, *source.sha256, "the runtime archive"); !s) return s;
  }
  auto archive = ZipReader::open(path);
  if (!archive) return fail(std::move(archive.error()).context("Opening the runtime archive"));
  return extract_package_files(*archive, row, folder, extract, out);
}

// Moves each temporary file to its final name, in list order. The first failure returns at once,
// and files placed before it stay where they are.
Status place_verified_files(const fs::path& folder, Verified& files) {
  for (auto& file : files) {
    // The table is ours, but what it names is placed beside the core as any archive's entry.
    auto name = entry_name_path(file.spec->name);
    if (!name) return fail(fmt::format("The runtime table names `{}`, {}", file.spec->name, entry_name_refusal(name.error())));
    const fs::path target = folder / *name;
    std::error_code ec;
    // A table name may contain a subfolder, so the parent of each target is created, not just the
    // package folder.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(Error::from(ec));
    if (auto e = file.temp.persist(target)) {
      return fail(file_error(e).context(fmt::format(fmt::runtime(texts::installing), display_path(target))));
    }
  }
  return {};
}

// Gives 0 when the length cannot be read. Where the archive has a pinned size, verify_archive then
// reports a mismatch with 0 bytes received; without a pinned size the value is not compared.
std::uint64_t length_of(const fs::path& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

// Downloads only what `current` lists as missing or mismatched, each file from the base address
// plus its name. If nvngx_dlss.dll matches its pin and nvngx_dlssg.dll is absent, only the second
// is fetched and the first is left untouched. The signer check therefore covers the newly fetched
// files, not those already in place.
Status install_files(const App& app, const HttpClient& client, const FilesSource& source,
                     const RuntimePackageSpec& row, const RuntimePackage& current, const fs::path& folder,
                     const SteadyNow& now) {
  auto listed = [](const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  Verified verified;
  for (const auto& file : row.files) {
    if (!listed(current.missing, file.name) && !listed(current.mismatched, file.name)) continue;
    std::string url = fmt::format("{}/{}", source.base, file.name);
    auto download = download_runtime_file(app, client, row.id, folder, url, file.name, file_cap(file), now);
    if (!download) return fail(std::move(download.error()));
    // The download itself, hashed as it came, is the file to place.
    auto proven = accept_verified_file(std::move(download->temp), download->copy, file);
    if (!proven) return fail(std::move(proven.error()));
    verified.push_back({&file, std::move(*proven)});
  }
  if (auto s = check_authenticode_signer(verified, row.signer); !s) return s;
  send_step(app, row.id, "Installing verified files");
  return place_verified_files(folder, verified);
}

// Takes every file of the row from the archive, even when just one was missing, which is why it
// has no use for the package's current state. `verified` is declared outside the inner block so
// that the extracted files outlive the downloaded archive.
Status install_archive(const App& app, const HttpClient& client, const ArchiveSource& source,
                       const RuntimePackageSpec& row, const fs::path& folder, const SteadyNow& now) {
  Verified verified;
  {
    auto download = download_runtime_file(app, client, row.id, folder, source.url,
                                          "Downloading official archive", archive_cap(source), now);
    if (!download) return fail(std::move(download.error()));
    send_step(app, row.id, "Verifying archive files");
    // The archive's temporary file goes at the end of this block, whatever happened.
    auto s = verify_archive(source, row, download->temp.path(), download->copy.sha256, download->copy.bytes,
                            folder, &extract_verified_entry, verified);
    if (!s) return s;
  }
  if (auto s = check_authenticode_signer(verified, row.signer); !s) return s;
  return place_verified_files(folder, verified);
}

// Checks that the row has its pins and address before touching the disk, then hands over to the
// installer for its kind of source.
Status install_runtime_from_source(const App& app, const HttpClient& client, const fs::path& core_folder,
                                   const RuntimePackageSpec& row, const RuntimePackage& current,
                                   const SteadyNow& now) {
  if (auto lacking = missing_download_data(row)) return fail(std::move(*lacking));
  const fs::path folder = package_folder(core_folder, row);
  std::error_code ec;
  // Must be read before create_directories, since afterwards the folder exists either way. It lets
  // a failed install clear away only a folder made by this call.
  const bool existed = fs::exists(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) return fail(Error::from(ec));

  Status result = std::visit(
      [&](const auto& source) -> Status {
        // The branch is chosen at compile time for each kind of source, because the two installers
        // take different source types. A third kind added to the variant would land in the else
        // branch and need its own case.
        if constexpr (std::is_same_v<std::decay_t<decltype(source)>, FilesSource>) {
          return install_files(app, client, source, row, current, folder, now);
        } else {
          return install_archive(app, client, source, row, folder, now);
        }
      },
      row.source);
  // The list of temporary files is local to the installer called above, so they are gone by now
  // and cannot keep the folder from being empty. The outcome of this removal is ignored, and the
  // caller gets the install error.
  if (!result && !existed) fs::remove(folder, ec);  // only when empty; what it holds stays
  return result;
}

// One chosen file for the import: a pinned file of the row, or its archive.
Status import_one(const App& app, const RuntimePackageSpec& row, const fs::path& chosen, const fs::path& folder,
                  Verified& out) {
  // A path that ends in a separator has no file name and is refused here.
  const std::string name = path_text(chosen.filename());
  if (name.empty()) return fail("Missing file name");
  send_step(app, row.id, fmt::format("Verifying {}", name));
  platform::File file;
  if (auto e = platform::File::open_read(chosen, file)) {
    return fail(file_error(e).context(fmt::format(fmt::runtime(texts::opening), display_path(chosen))));
  }
  const auto* archive = std::get_if<ArchiveSource>(&row.source);
  // At this point it is not known whether the choice is a single file or the whole archive, so the
  // archive's limit serves for both. For dlss-nr that is 557'087'446 bytes, which also leaves room
  // for its one file of 266'424'944.
  const std::uint64_t cap = archive && archive->size ? *archive->size : kArchiveCap;
  auto digest = sha256_open_file_limited(file, cap);
  if (!digest) return fail(std::move(digest.error()));
  // Hashing has read the file to its end. Without the rewind, the copy below would start there and
  // find nothing.
  if (auto e = file.seek_start()) return fail(file_error(e));

  // A single file is tried before an archive. Its content is copied into a temporary file in the
  // package folder, and that copy is what gets placed, so the player's own file stays where it
  // was.
  if (const RuntimeFileSpec* match = file_with_digest(row, *digest)) {
    auto proven = extract_verified_entry(file_source(file), folder, *match);
    if (!proven) return fail(std::move(proven.error()));
    out.push_back({match, std::move(*proven)});
    return {};
  }
  // Rows whose files are downloaded one by one have no archive the choice could be, so a digest
  // that fits no file ends the import.
  if (!archive) {
    return fail(fmt::format("SHA-256 mismatch: {} does not match a file for {}", name, row.title));
  }
  auto s = verify_archive(*archive, row, chosen, *digest, length_of(chosen), folder,
                          &extract_verified_imported_entry, out);
  if (!s) {
    return fail(std::move(s.error()).context(
        fmt::format("{} is not a verified file or archive for {}", name, row.title)));
  }
  return {};
}

}  // namespace

// Creates the temporary file in the destination folder, lends its handle to the downloader and
// takes it back once the body is written. The result carries the length and the digest, so the
// callers need not read the file again to learn them.
Result<DownloadedFile> download_runtime_file(const App& app, const HttpClient& client, std::string_view id,
                                             const fs::path& folder, std::string_view url,
                                             std::string_view label, std::uint64_t cap, const SteadyNow& now) {
  auto temp = TempFile::create_in(folder);
  if (!temp) return fail(std::move(temp.error()));
  auto progress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
    send_progress(app, id, label, received, total);
  };
  // The handle is moved out of `temp` for the length of the download, while `temp` still owns the
  // file on disk.
  auto body = download_to_hashed_file(client, url, label, std::move(temp->file()), cap, progress, now);
  if (!body) return fail(std::move(body.error()));  // the temporary file goes with `temp`
  // The length is asked of the written file itself, and before the handle is moved back, because
  // body->file is not usable after that move.
  std::uint64_t bytes = 0;
  if (auto e = body->file.size(bytes)) return fail(file_error(e));
  temp->file() = std::move(body->file);
  return DownloadedFile{std::move(*temp), {bytes, std::move(*body->sha256)}};
}

Status check_authenticode_signer(const std::vector<VerifiedFile>& files,
                                 const std::optional<std::string_view>& signer) {
  // A row without a signer, such as dlss-nr-compat, passes here and relies on its digests alone.
  if (!signer) return {};
  using Outcome = platform::SignerCheck::Outcome;
  for (const auto& file : files) {
    std::string_view name = file.spec->name;
    if (!ends_with_dll(name)) continue;
    platform::SignerCheck check = platform::check_authenticode(file.temp.path());
    std::string problem;
    // An empty `problem` is what lets a file go on to the name comparison. Every outcome other
    // than signed_by has to set it, so a new outcome needs its own case.
    switch (check.outcome) {
      case Outcome::signed_by: break;
      case Outcome::not_trusted:
        problem = fmt::format("the file has no valid Authenticode signature (WinVerifyTrust 0x{:08X})", check.code);
        break;
      case Outcome::no_provider_data: problem = "the signature's provider data could not be read"; break;
      case Outcome::no_signer: problem = "the signature has no signer"; break;
      case Outcome::no_certificate: problem = "the signer has no certificate"; break;
      case Outcome::no_name: problem = "the signer's certificate has no name"; break;
    }
    if (!problem.empty()) {
      return fail(Error(std::move(problem)).context(fmt::format("Checking the signature of {}", name)));
    }
    // The names are compared exactly, including case and spacing, so the row must spell the signer
    // just as the certificate gives it.
    if (check.signer != *signer) {
      return fail(fmt::format("Signature check failed for {}: signed by {}, not {}", name, check.signer, *signer));
    }
  }
  return {};
}

// With an id, a package with mismatched files is repaired as well, and its error is returned
// directly. Without one, only packages with an absent file are installed, and a failure does not
// keep the later rows from their turn.
Status install_runtime_packages(const App& app, const fs::path& core_folder, const std::optional<std::string>& id,
                                const RuntimeEnv& env) {
  auto client = make_content_client();
  if (!client) return fail(std::move(client.error()));

  if (id) {
    auto row = find_runtime_package(env.table, *id);
    if (!row) return fail(std::move(row.error()));
    RuntimePackage current = verify_runtime_package(core_folder, **row);
    // Files with no pin here could only be fetched again and refused: what is there stays.
    if (current.status == RuntimeStatus::verified || current.status == RuntimeStatus::present) return {};
    return install_runtime_from_source(app, *client, core_folder, **row, current, env.now);
  }

  std::vector<std::string> failures;
  for (const auto& row : env.table) {
    // Tested before the package is verified, so that large files installed on request are not
    // hashed for nothing.
    if (row.on_request) continue;
    // `missing` means at least one file is absent. A package whose files are all there but differ
    // has status `installed` and is left alone here; asking for it by id replaces them.
    RuntimePackage current = verify_runtime_package(core_folder, row);
    // A package this build cannot fetch is left for the player to import; nothing to report here.
    if (current.status != RuntimeStatus::missing || missing_download_data(row)) continue;
    auto s = install_runtime_from_source(app, *client, core_folder, row, current, env.now);
    if (!s) failures.push_back(fmt::format("{}: {}", row.title, s.error().text()));
  }
  if (!failures.empty()) return fail(fmt::format("{}", fmt::join(failures, "\n")));
  return {};
}

// All choices are proven into one list before any is placed, so one bad choice leaves the package
// as it was. The choices need not cover the whole row: importing one of two files succeeds, and
// the package still counts as missing until the other arrives.
Status import_runtime_files(const App& app, const fs::path& core_folder, const std::string& id,
                            const std::vector<fs::path>& files, const RuntimeEnv& env) {
  auto found = find_runtime_package(env.table, id);
  if (!found) return fail(std::move(found.error()));
  const RuntimePackageSpec& row = **found;
  if (files.empty()) return fail("Choose at least one runtime file");
  // Only the pins are required, not a download address, so a package that cannot be fetched can
  // still be imported.
  if (auto lacking = missing_pin(row)) return fail(std::move(*lacking));
  const fs::path folder = package_folder(core_folder, row);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(Error::from(ec));

  Verified verified;
  for (const auto& chosen : files) {
    if (auto s = import_one(app, row, chosen, folder, verified); !s) return s;
  }
  if (auto s = check_authenticode_signer(verified, row.signer); !s) return s;
  return place_verified_files(folder, verified);
}

// Refuses rows that are not on request, which an install without an id would bring back anyway.
// The first file that cannot be deleted stops the removal, and those deleted before it stay
// deleted.
Status remove_runtime_package(const fs::path& core_folder, const std::string& id, const RuntimeEnv& env) {
  auto found = find_runtime_package(env.table, id);
  if (!found) return fail(std::move(found.error()));
  const RuntimePackageSpec& row = **found;
  if (!row.on_request) return fail(fmt::format("{} is not removed from the launcher", row.title));
  const fs::path folder = package_folder(core_folder, row);
  for (const auto& file : row.files) {
    const fs::path path = folder / utf8_path(file.name);
    std::error_code ec;
    fs::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      return fail(Error::from(ec).context(fmt::format(fmt::runtime(texts::removing), display_path(path))));
    }
  }
  // An empty folder name stands for the core folder itself, which must not be removed. The rows
  // dlss and dlss-latewarp share the folder dlss, so removing the second leaves it in place while
  // files of the first are in it.
  if (!row.folder.empty()) {
    std::error_code ec;
    fs::remove(folder, ec);  // only when empty: another package may share it
  }
  return {};
}

}  // namespace velmo::runtimes
