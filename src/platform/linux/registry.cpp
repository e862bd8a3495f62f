// No registry here: values live in a small text store in the launcher's data folder, one
// "key<TAB>name<TAB>type<TAB>data" line each, and queries answer in reg.exe's output form so that
// the same parser reads both.
#include "platform/registry.hpp"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace velmo::platform {
namespace {

std::mutex store_mutex;
std::filesystem::path store_folder;

struct Row {
  std::string key, name, type, data;
};

std::filesystem::path store_file() { return store_folder / "registry-standin.txt"; }

std::vector<Row> read_rows() {
  std::vector<Row> rows;
  if (store_folder.empty()) return rows;
  std::ifstream in(store_file());
  std::string line;
  while (std::getline(in, line)) {
    Row r;
    std::istringstream fields(line);
    if (std::getline(fields, r.key, '\t') && std::getline(fields, r.name, '\t') &&
        std::getline(fields, r.type, '\t')) {
      std::getline(fields, r.data);
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

// reg.exe shows numbers as hexadecimal whatever form they were written in.
std::string shown_data(const std::string& type, const std::string& data) {
  if (type != "REG_DWORD" && type != "REG_QWORD") return data;
  try {
    size_t used = 0;
    unsigned long long v = std::stoull(data, &used, 0);
    if (used != data.size()) return data;
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", v);
    return buf;
  } catch (...) {
    return data;
  }
}

bool has_separator(const std::string& s) {
  return s.find('\t') != std::string::npos || s.find('\n') != std::string::npos;
}

}  // namespace

bool registry_is_stand_in() { return true; }

void set_registry_store_folder(const std::filesystem::path& folder) {
  std::lock_guard lock(store_mutex);
  store_folder = folder;
}

std::optional<std::string> registry_query_output(const std::string& key, const std::string& value) {
  std::lock_guard lock(store_mutex);
  for (const auto& r : read_rows()) {
    if (r.key == key && r.name == value) {
      return "\r\n" + key + "\r\n    " + r.name + "    " + r.type + "    " + r.data + "\r\n\r\n";
    }
  }
  return std::string{};  // reg.exe ran and found nothing
}

RegistryWriteResult registry_set(const std::string& key, const std::string& value, const std::string& type,
                                 const std::string& data) {
  if (has_separator(key) || has_separator(value) || has_separator(type) || has_separator(data)) {
    return {};
  }
  std::lock_guard lock(store_mutex);
  if (store_folder.empty()) return {};
  auto rows = read_rows();
  std::erase_if(rows, [&](const Row& r) { return r.key == key && r.name == value; });
  rows.push_back({key, value, type, shown_data(type, data)});
  std::error_code ec;
  std::filesystem::create_directories(store_folder, ec);
  auto tmp = store_file();
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& r : rows) out << r.key << '\t' << r.name << '\t' << r.type << '\t' << r.data << '\n';
    if (!out) return {};
  }
  std::filesystem::rename(tmp, store_file(), ec);
  return {!ec};
}

}  // namespace velmo::platform
