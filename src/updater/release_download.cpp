/*
 * Downloads the release archive and hands it on only when its SHA-256 matches the digest GitHub
 * publishes. download_release_archive fetches the checksums first, then gives one source after
 * another to Attempt::run, which streams the body through the size limit, the hasher and the
 * temporary file in a single pass. The mark on a failed attempt's error steers what follows:
 * LocalFailure ends everything, TooSlow adds a last try of GitHub without a speed floor, and other
 * errors move on to the next source.
 */
#include "updater/release_download.hpp"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "main/file_digest.hpp"
#include "main/http_urls.hpp"
#include "main/text.hpp"
#include "platform/sha256.hpp"

namespace velmo::updater {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kGitHubName = "GitHub";
constexpr std::string_view kMirrorName = "the mirror";

// Without a floor the source may be as slow as it likes, and the body comes through the
// transport's `get`.
struct Source {
  bool mirror = false;
  std::optional<SpeedFloor> floor;
  std::string_view name() const { return mirror ? kMirrorName : kGitHubName; }
};

// `source` views one of the name constants above, so it stays valid after the Source it came from
// is gone.
struct Failure {
  std::string_view source;
  Error error;
};

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The first two fields of a line split at runs of white space.
std::pair<std::string_view, std::string_view> two_fields(std::string_view line) {
  std::array<std::string_view, 2> fields{};
  std::size_t i = 0;
  // A line with fewer fields leaves the rest empty, and anything after the second field is
  // dropped.
  for (auto& field : fields) {
    while (i < line.size() && is_ascii_space(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_ascii_space(line[i])) ++i;
    field = line.substr(start, i - start);
  }
  return {fields[0], fields[1]};
}

Error file_error(const platform::FileError& e) { return Error::os(e.code, e.message); }

// The mark tells download_release_archive to stop, since another source would meet the same
// trouble on this machine.
Error local_failure(std::string_view what, const platform::FileError& e) {
  return Error::marked(LocalFailure{std::string(what)}, file_error(e));
}

std::string hex_of(const platform::Sha256Digest& digest) {
  std::string out;
  push_hex_lower(std::span<const unsigned char>(digest), out);
  return out;
}

// One try of one source, from its address to the verified file.
class Attempt {
 public:
  // Keeps references only, so everything passed in must outlive the object. `digest` must be in
  // lower case, as run compares it letter by letter.
  Attempt(const ReleaseTransport& transport, const UpdateInfo& release,
          const std::optional<std::filesystem::path>& folder, const ProgressSink& sink,
          const ReleaseHosts& hosts, const ArchiveDownloadSeams& seams, const std::string& digest)
      : transport_(transport), release_(release), folder_(folder), sink_(sink), hosts_(hosts),
        seams_(seams), digest_(digest) {}

  // Can be called once per source: the file, the hasher and the counters are local, so nothing of
  // a failed try reaches the next. An early return drops the archive and its temporary file with
  // it.
  Result<DownloadedArchive> run(const Source& source) {
    std::string url;
    if (source.mirror) {
      // latest_version carries no v, so it is put back here: 2.1.4 gives a path ending in
      // v2.1.4/velmo-win64.zip.
      url = fmt::format("{}v{}/{}", hosts_.mirror_prefix, release_.latest_version, kArchiveAssetName);
      if (!is_mirror_archive_url(url, hosts_)) return fail("Refusing download from an unknown host");
    } else {
      if (!release_.asset_url) return fail(fmt::format("Release is missing {}", kArchiveAssetName));
      url = *release_.asset_url;
      if (!is_github_release_url(url, hosts_)) return fail("Refusing download from an unknown host");
    }
    std::string message =
        fmt::format("Downloading Velmo v{} from {}\u2026", release_.latest_version, source.name());
    std::optional<std::uint64_t> announced;
    // A size of 0 means the release record gave none, so the progress total is left unknown.
    if (release_.asset_size && *release_.asset_size > 0) announced = release_.asset_size;
    sink_("downloading", message, 0, announced);

    auto body = source.floor ? transport_.download(url, *source.floor) : transport_.get(url);
    if (!body) {
      return fail(std::move(body.error()).context(fmt::format(texts::downloading, kArchiveAssetName)));
    }
    // The length the server states for this body goes before the size in the release record. It
    // serves the early refusal and the progress total, and is not compared with the bytes
    // received.
    std::optional<std::uint64_t> expected = body->content_length ? body->content_length : announced;
    if (expected && *expected > kArchiveSizeLimit) return fail("Update archive exceeds size limit");

    auto archive = create_file();
    if (!archive) return fail(std::move(archive.error()));
    platform::File& file = archive->file();

    platform::Sha256 hasher;
    std::vector<std::byte> buffer(kArchivePiece);
    std::uint64_t total = 0;
    Clock::time_point window_start = now();
    Clock::time_point last_report = window_start;
    std::uint64_t window_bytes = 0;
    for (;;) {
      auto n = body->read(buffer);
      if (!n) return fail(std::move(n.error()).context("Reading update archive"));
      if (*n == 0) break;
      auto piece = std::span<const std::byte>(buffer).first(*n);
      Clock::time_point t = now();
      // Judged only when a piece arrives; a source that sends nothing at all is left to the stall
      // time-out given to `download`. With 2,048,000 bytes per 20 s, a window that closes with
      // 1,500,000 bytes ends the try.
      if (source.floor) {
        window_bytes += *n;
        auto elapsed = t - window_start;
        if (elapsed >= source.floor->window) {
          if (window_bytes < source.floor->min_bytes) return fail(too_slow(source, window_bytes, elapsed));
          // Each window starts from zero, so a fast beginning cannot make up for a later slow
          // stretch.
          window_start = t;
          window_bytes = 0;
        }
      }
      total += *n;
      // The stated length may be missing or wrong, so the real count is held to the limit too,
      // before the piece is hashed or written.
      if (total > kArchiveSizeLimit) return fail("Update archive exceeded size limit");
      hasher.update(piece);
      if (auto e = write(file, piece)) return fail(local_failure("Writing update archive", e));
      // At most one report per interval, however small the pieces are.
      if (t - last_report >= kArchiveProgressEvery) {
        sink_("downloading", message, total, expected);
        last_report = t;
      }
    }
    // Writing left the position at the end, while the caller is promised a file open at its start.
    if (auto e = file.seek_start()) return fail(local_failure("Rewinding update archive", e));
    sink_("verifying", "Verifying SHA-256 checksum\u2026", total, expected);
    auto digest = hasher.finish();
    if (!digest) return fail("The system could not compute a SHA-256 digest");
    std::string got = hex_of(*digest);
    // Both sides are lower-case hex, so a plain comparison is enough. A mismatch is not marked as
    // local, so the next source still gets its try.
    if (got != digest_) {
      return fail(fmt::format("SHA-256 mismatch for {} from {}: expected {}, got {}", kArchiveAssetName,
                              source.name(), digest_, got));
    }
    return archive;
  }

 private:
  Clock::time_point now() const { return seams_.now ? seams_.now() : Clock::now(); }

  platform::FileError write(platform::File& file, std::span<const std::byte> piece) const {
    return seams_.write ? seams_.write(file, piece) : file.write_all(piece);
  }

  // With a folder the file has a name and can be opened again through path(); without one it is
  // anonymous.
  Result<DownloadedArchive> create_file() const {
    constexpr std::string_view creating = "Creating temporary download file";
    if (folder_) {
      auto temp = TempFile::create_in(*folder_);
      if (!temp) return fail(Error::marked(LocalFailure{std::string(creating)}, std::move(temp.error())));
      return DownloadedArchive(std::move(*temp));
    }
    platform::File file;
    if (auto e = platform::File::create_anonymous_temp(file)) return fail(local_failure(creating, e));
    return DownloadedArchive(std::move(file));
  }

  // Needs a source with a floor. The rate in the message comes from the floor, not from the
  // measured speed: 2,048,000 / 1024 / 20 gives 100 KB/s.
  static Error too_slow(const Source& source, std::uint64_t bytes, Clock::duration elapsed) {
    const SpeedFloor& floor = *source.floor;
    double seconds = std::chrono::duration<double>(elapsed).count();
    auto window_seconds = std::chrono::duration_cast<std::chrono::seconds>(floor.window).count();
    std::uint64_t kb_per_s = floor.min_bytes / 1024 / static_cast<std::uint64_t>(window_seconds);
    return Error::marked(TooSlow{fmt::format("{} sent {} bytes in {:.1f} s, under {} KB/s: given up",
                                             source.name(), bytes, seconds, kb_per_s)});
  }

  const ReleaseTransport& transport_;
  const UpdateInfo& release_;
  const std::optional<std::filesystem::path>& folder_;
  const ProgressSink& sink_;
  const ReleaseHosts& hosts_;
  const ArchiveDownloadSeams& seams_;
  const std::string& digest_;
};

}  // namespace

const std::filesystem::path& DownloadedArchive::path() const {
  // Static because the function returns a reference, which must stay valid for an anonymous file
  // too.
  static const std::filesystem::path none;
  return named_ ? named_->path() : none;
}

std::optional<std::string> archive_digest_in_sums(std::string_view sums) {
  for (std::string_view line : split_lines(sums)) {
    line = trim_unicode(line);
    if (line.empty() || line.starts_with('#')) continue;
    auto [digest, name] = two_fields(line);
    while (name.starts_with('*')) name.remove_prefix(1);
    // A line without a proper digest is passed over, so a later line for the same archive can
    // still count.
    if (!is_sha256_hex(digest)) continue;
    // Cuts folders of either slash style, so "dist/velmo-win64.zip" and "dist\velmo-win64.zip"
    // both match.
    std::string_view last = name.substr(name.find_last_of("/\\") == std::string_view::npos
                                            ? 0
                                            : name.find_last_of("/\\") + 1);
    if (equals_ignore_ascii_case(name, kArchiveAssetName) ||
        equals_ignore_ascii_case(last, kArchiveAssetName)) {
      return ascii_lower(digest);
    }
  }
  return std::nullopt;
}

Result<DownloadedArchive> download_release_archive(const ReleaseTransport& transport,
                                                   const UpdateInfo& release,
                                                   const std::optional<std::filesystem::path>& folder,
                                                   const ProgressSink& sink, const ReleaseHosts& hosts,
                                                   const ArchiveDownloadSeams& seams) {
  // Without checksums nothing could be verified, so it fails before any request.
  if (!release.checksums_url) {
    return fail(fmt::format("Release is missing {} \u2014 cannot verify update integrity", kChecksumsAssetName));
  }
  // The digest is what proves the mirror's copy, so it must not come from the mirror itself.
  if (!is_github_release_url(*release.checksums_url, hosts)) return fail("Refusing checksums from an unknown host");
  sink("checking", fmt::format("Fetching checksums for v{} from GitHub\u2026", release.latest_version), 0,
       release.asset_size);
  auto sums = transport.get_text(*release.checksums_url, kChecksumsLimit);
  if (!sums) {
    return fail(map_github_error(
        std::move(sums.error()).context(fmt::format(texts::downloading, kChecksumsAssetName))));
  }
  auto digest = archive_digest_in_sums(*sums);
  if (!digest) {
    return fail(fmt::format("{} did not contain a SHA-256 entry for {}", kChecksumsAssetName, kArchiveAssetName));
  }
  sink("source", fmt::format("{} of v{} from GitHub", kChecksumsAssetName, release.latest_version), 0,
       std::nullopt);

  std::vector<Source> sources{{.mirror = false, .floor = kGitHubFloor}, {.mirror = true}};
  std::vector<Failure> failures;
  Attempt attempt(transport, release, folder, sink, hosts, seams, *digest);
  // Goes by index because the list can grow inside the loop, which would invalidate iterators.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // A copy, since the push_back below may move the elements while `source` is still needed for
    // the failure entry.
    const Source source = sources[i];
    if (!failures.empty()) {
      sink("source",
           fmt::format("{} did not give {} ({}): downloading it from {} instead", failures.back().source,
                       kArchiveAssetName, failures.back().error.text(), source.name()),
           0, std::nullopt);
    }
    auto archive = attempt.run(source);
    if (archive) {
      sink("source",
           fmt::format("{} of v{} from {}, SHA-256 checked against the {} of GitHub", kArchiveAssetName,
                       release.latest_version, source.name(), kChecksumsAssetName),
           0, std::nullopt);
      return archive;
    }
    Error& e = archive.error();
    if (e.find<LocalFailure>() != nullptr) return fail(std::move(e));
    // Only the first source has a floor, so this happens at most once and there are never more
    // than three tries.
    if (e.find<TooSlow>() != nullptr) sources.push_back({.mirror = false});
    failures.push_back({source.name(), std::move(e)});
  }
  // Joins the failures in the order tried, as in "from GitHub (...), nor from the mirror (...)".
  std::string joined;
  for (const auto& f : failures) {
    if (!joined.empty()) joined += ", nor ";
    joined += fmt::format("from {} ({})", f.source, f.error.text());
  }
  return fail(fmt::format("{} of v{} could not be downloaded {}", kArchiveAssetName, release.latest_version, joined));
}

}  // namespace velmo::updater
