// Build step: turns every file of ui/dist into one entry of the executable's asset table
// (URL path, bytes, content type). The output is rewritten only when its text changed, so an
// unchanged front end never triggers a relink.
//   embed_assets <ui/dist folder> <output .cpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "../src/main/content_type.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A C++ string literal for arbitrary bytes, split into lines of moderate length.
void append_literal(std::string& out, std::string_view bytes) {
  constexpr size_t kLine = 120;
  size_t column = 0;
  bool last_was_octal = false;
  out += '"';
  for (unsigned char c : bytes) {
    if (column >= kLine) {
      out += "\"\n    \"";
      column = 0;
      last_was_octal = false;
    }
    bool printable = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?';
    // An octal escape stops after three digits, but a following digit would be read into a
    // shorter one: restart the literal instead.
    if (printable && last_was_octal && c >= '0' && c <= '7') {
      out += "\"\"";
      column += 2;
    }
    if (printable) {
      out += static_cast<char>(c);
      column += 1;
      last_was_octal = false;
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%o", c);
      out += buf;
      column += std::char_traits<char>::length(buf);
      last_was_octal = true;
    }
  }
  out += '"';
}

// 'sha256-' and the standard Base64 of the bytes' SHA-256: a script-src hash source.
std::string hash_source(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string b64(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest,
                          static_cast<int>(size));
  b64.resize(static_cast<size_t>(n));
  return "'sha256-" + b64 + "'";
}

// The front end's build lists its scripts' hash sources beside them; it is build metadata,
// not a page, and it must agree with the bytes embedded here.
constexpr std::string_view kHashList = ".csp-hashes.json";

std::vector<std::string> listed_hash_sources(const std::string& json) {
  // A JSON array of plain strings, as the front end's build writes it.
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = json.find('"', i)) != std::string::npos) {
    size_t end = json.find('"', i + 1);
    if (end == std::string::npos) break;
    out.push_back(json.substr(i + 1, end - i - 1));
    i = end + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <ui/dist folder> <output .cpp>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path output = argv[2];
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) {
    std::cerr << "embed_assets: " << dist.string()
              << " is missing: build the front end first (cd ui && npm run build)\n";
    return 1;
  }

  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file() && it->path() != dist / kHashList) files.push_back(it->path());
  }
  if (ec) {
    std::cerr << "embed_assets: reading " << dist.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(files.begin(), files.end());

  std::string out;
  out += "// Generated from ui/dist by tools/embed_assets.cpp at build time.\n";
  out += "#include \"main/app_context.hpp\"\n\nnamespace velmo {\nnamespace {\n\n";
  std::string rows;
  std::vector<std::string> hashes;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string key = "/" + fs::relative(files[i], dist).generic_string();
    std::string bytes = read_all(files[i]);
    std::string_view type = velmo::content_type_for(key, bytes);
    std::string hash = type == "text/javascript" ? hash_source(bytes) : std::string();
    if (!hash.empty()) hashes.push_back(hash);
    out += "constexpr char asset_" + std::to_string(i) + "[] =\n    ";
    append_literal(out, bytes);
    out += ";\n\n";
    rows += "    {";
    append_literal(rows, key);
    rows += ", {asset_" + std::to_string(i) + ", " + std::to_string(bytes.size()) + "}, ";
    append_literal(rows, type);
    rows += ", ";
    append_literal(rows, hash);
    rows += "},\n";
  }
  if (fs::exists(dist / kHashList, ec)) {
    auto listed = listed_hash_sources(read_all(dist / kHashList));
    auto computed = hashes;
    std::sort(listed.begin(), listed.end());
    std::sort(computed.begin(), computed.end());
    if (listed != computed) {
      std::cerr << "embed_assets: " << (dist / kHashList).string()
                << " does not match the scripts in " << dist.string()
                << ": rebuild the front end (cd ui && npm run build)\n";
      return 1;
    }
  }
  if (!files.empty()) {
    out += "constexpr EmbeddedAsset table[] = {\n" + rows + "};\n\n";
  }
  out += "}  // namespace\n\n";
  out += "std::span<const EmbeddedAsset> embedded_assets() { return ";
  out += files.empty() ? "{}" : "table";
  out += "; }\n\n}  // namespace velmo\n";

  if (fs::exists(output, ec) && read_all(output) == out) return 0;
  fs::create_directories(output.parent_path(), ec);
  fs::path tmp = output;
  tmp += ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << out;
    if (!o.flush()) {
      std::cerr << "embed_assets: cannot write " << tmp.string() << "\n";
      return 1;
    }
  }
  fs::rename(tmp, output, ec);
  if (ec) {
    std::cerr << "embed_assets: cannot write " << output.string() << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
