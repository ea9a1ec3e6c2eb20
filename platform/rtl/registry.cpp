#include "platform/rtl/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "platform/rtl/exceptions.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHeader[] = "quillbex-registry 1";
using Store = std::map<std::pair<std::string, std::string>, std::string>;

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out.push_back(s[i]);
      continue;
    }
    if (++i == s.size()) return false;
    if (s[i] == '\\') out.push_back('\\');
    else if (s[i] == 't') out.push_back('\t');
    else if (s[i] == 'n') out.push_back('\n');
    else return false;
  }
  return true;
}

// Key paths compare without regard to letter case and to surrounding backslashes, as registry keys do.
std::string NormalKey(const String& key) {
  String k;
  for (char16_t c : key) {
    if (c == u'\\' && (k.empty() || k.back() == u'\\')) continue;
    k.push_back(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
  }
  if (!k.empty() && k.back() == u'\\') k.pop_back();
  return StringToUtf8(k);
}

std::string NormalName(const String& name) { return NormalKey(name); }

// Parses the whole file; nullopt when it is not a store.
std::optional<Store> Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return std::nullopt;
  Store store;
  while (std::getline(in, line)) {
    size_t a = line.find('\t');
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) return std::nullopt;
    std::string key, name, value;
    if (!Unescape(std::string_view(line).substr(0, a), key) ||
        !Unescape(std::string_view(line).substr(a + 1, b - a - 1), name) ||
        !Unescape(std::string_view(line).substr(b + 1), value))
      return std::nullopt;
    store[{key, name}] = value;
  }
  return store;
}

// Reads the store; a missing file is empty, an unreadable one raises, a corrupt one is empty
// and reported through `corrupt`.
Store Load(const fs::path& path, bool& corrupt) {
  corrupt = false;
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  std::ifstream f(path, std::ios::binary);
  if (!f || !fs::is_regular_file(path, ec)) throw Exception(Utf8ToString("Registrierung nicht lesbar: " + path.string()));
  std::stringstream ss;
  ss << f.rdbuf();
  auto store = Parse(ss.str());
  if (!store) {
    corrupt = true;
    return {};
  }
  return *store;
}

// Holds an advisory lock on "<store>.lock" for one read-modify-write.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) {
    fd_ = ::open((path.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

[[noreturn]] void WriteFailed(const fs::path& path) {
  throw Exception(Utf8ToString("Registrierung nicht schreibbar: " + path.string()));
}

void WriteAtomically(const fs::path& path, const std::string& text) {
  fs::path tmp = path;
  tmp += ".tmp." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) WriteFailed(path);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      WriteFailed(path);
    }
    done += size_t(n);
  }
  bool ok = ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    WriteFailed(path);
  }
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

fs::path RegistryStorePath() {
  if (const char* p = std::getenv("QUILLBEX_REGISTRY"); p && *p) return p;
  fs::path base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = fs::path(h) / ".config";
  } else {
    base = fs::temp_directory_path();
  }
  return base / "quillbex" / "registry";
}

std::optional<String> RegistryReadValue(const String& key, const String& name) {
  bool corrupt;
  Store store = Load(RegistryStorePath(), corrupt);
  auto it = store.find({NormalKey(key), NormalName(name)});
  if (it == store.end()) return std::nullopt;
  return Utf8ToString(it->second);
}

namespace {

// One read-modify-write of the store under its lock. `update` changes the map and answers
// whether anything is to be written.
void UpdateStore(const std::function<bool(Store&)>& update) {
  fs::path path = RegistryStorePath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  FileLock lock(path);
  bool corrupt;
  Store store = Load(path, corrupt);
  if (!update(store)) return;
  if (corrupt) {
    fs::path aside = path;
    aside += ".corrupt-" + std::to_string(std::time(nullptr));
    fs::rename(path, aside, ec);
    if (ec) WriteFailed(path);
  }
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [k, v] : store) text += Escape(k.first) + "\t" + Escape(k.second) + "\t" + Escape(v) + "\n";
  WriteAtomically(path, text);
}

}  // namespace

void RegistryWriteValue(const String& key, const String& name, const String& value) {
  UpdateStore([&](Store& store) {
    store[{NormalKey(key), NormalName(name)}] = StringToUtf8(value);
    return true;
  });
}

String RegistryWriteValueIfEmpty(const String& key, const String& name, const String& value) {
  std::string held;
  UpdateStore([&](Store& store) {
    std::string& slot = store[{NormalKey(key), NormalName(name)}];
    if (!slot.empty()) {
      held = slot;
      return false;
    }
    slot = held = StringToUtf8(value);
    return true;
  });
  return Utf8ToString(held);
}

TRegIniFile::TRegIniFile(uint32_t) {}

bool TRegIniFile::OpenKey(const String& key, bool) {
  if (key.empty()) return false;
  current_key_ = key;
  return true;
}

void TRegIniFile::CloseKey() { current_key_.clear(); }

String TRegIniFile::KeyOf(const String& section) const {
  return section.empty() ? current_key_ : current_key_ + u"\\" + section;
}

String TRegIniFile::ReadString(const String& section, const String& name, const String& default_value) {
  auto v = RegistryReadValue(KeyOf(section), name);
  return v ? *v : default_value;
}

void TRegIniFile::WriteString(const String& section, const String& name, const String& value) {
  RegistryWriteValue(KeyOf(section), name, value);
}

String TRegIniFile::WriteStringIfEmpty(const String& section, const String& name, const String& value) {
  return RegistryWriteValueIfEmpty(KeyOf(section), name, value);
}
