#include "platform/rtl/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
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
    else if (c == '\r') out += "\\r";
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
    else if (s[i] == 'r') out.push_back('\r');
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

// What a store file holds: the values of its good lines, and whether any line was bad.
struct Contents {
  Store values;
  bool damaged = false;
};

bool ParseLine(std::string_view line, Store& store) {
  size_t a = line.find('\t');
  size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
  if (b == std::string::npos) return false;
  std::string key, name, value;
  if (!Unescape(line.substr(0, a), key) || !Unescape(line.substr(a + 1, b - a - 1), name) ||
      !Unescape(line.substr(b + 1), value))
    return false;
  store[{key, name}] = value;
  return true;
}

// Reads every line that can be read. Lines may end in CRLF. A last line without its line end
// was cut short (a value in it may be too) and counts as bad. An empty file is an empty store.
Contents Parse(std::string_view text) {
  Contents c;
  bool first = true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) {
      c.damaged = true;
      break;
    }
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      if (line == kHeader) continue;
      c.damaged = true;  // no header: still read what looks like values
    }
    if (line.empty()) continue;
    if (!ParseLine(line, c.values)) c.damaged = true;
  }
  return c;
}

[[noreturn]] void ReadFailed(const fs::path& path) {
  throw Exception(Utf8ToString("Registrierung nicht lesbar: " + path.string()));
}

[[noreturn]] void WriteFailed(const fs::path& path) {
  throw Exception(Utf8ToString("Registrierung nicht schreibbar: " + path.string()));
}

// Reads the whole file behind `fd`.
Contents ReadStore(int fd, const fs::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) ReadFailed(path);
  std::string text;
  char buf[8192];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ReadFailed(path);
    if (n == 0) break;
    text.append(buf, size_t(n));
    at += n;
  }
  return Parse(text);
}

// Reads the store through one descriptor: a missing file is an empty store.
Contents Load(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    ReadFailed(path);
  }
  try {
    Contents c = ReadStore(fd, path);
    ::close(fd);
    return c;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

// Holds an advisory lock on the store file itself for one read-modify-write; a missing store
// is made empty to be locked. Writers replace the file, so the lock is taken again when the
// file was replaced while this one waited. Without the lock nothing is written.
class StoreLock {
 public:
  explicit StoreLock(const fs::path& path) : path_(path) {
    for (;;) {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd_ < 0) WriteFailed(path);
      int rc;
      do rc = ::flock(fd_, LOCK_EX);
      while (rc != 0 && errno == EINTR);
      if (rc != 0) {
        ::close(fd_);
        WriteFailed(path);
      }
      struct stat held {}, now {};
      if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
          held.st_ino == now.st_ino)
        return;
      ::close(fd_);
    }
  }
  ~StoreLock() { ::close(fd_); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  Contents Read() const { return ReadStore(fd_, path_); }

 private:
  fs::path path_;
  int fd_ = -1;
};

std::string TemporaryPrefix(const fs::path& path) { return path.filename().string() + ".tmp."; }

// Temporary files of writers killed mid-write. Only the holder of the lock writes, so under the
// lock every one that is there is left over. (POSIX calls: the error-code forms of the
// filesystem library cannot report a failed allocation.)
void RemoveLeftoverTemporaries(const fs::path& path) {
  const std::string prefix = TemporaryPrefix(path);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.parent_path().c_str()), &::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos)
      ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

void WriteAtomically(const fs::path& path, const std::string& text) {
  fs::path tmp = path.parent_path() / (TemporaryPrefix(path) + std::to_string(::getpid()));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) WriteFailed(path);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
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
  fs::path path = RegistryStorePath();
  Contents store = Load(path);
  auto it = store.values.find({NormalKey(key), NormalName(name)});
  if (it != store.values.end()) return Utf8ToString(it->second);
  // The value may be on a line that cannot be read: that is no answer.
  if (store.damaged) ReadFailed(path);
  return std::nullopt;
}

namespace {

// One read-modify-write of the store under its lock. `update` changes the map and answers
// whether anything is to be written. A damaged store is never rewritten: its bad lines would go.
void UpdateStore(const std::function<bool(Store&)>& update) {
  fs::path path = RegistryStorePath();
  try {
    fs::create_directories(path.parent_path());
  } catch (const fs::filesystem_error&) {
    // Locking the store below reports a directory that cannot be made.
  }
  StoreLock lock(path);
  Contents store = lock.Read();
  if (!update(store.values)) return;
  if (store.damaged) throw Exception(Utf8ToString("Registrierung beschädigt, nicht geändert: " + path.string()));
  RemoveLeftoverTemporaries(path);
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [k, v] : store.values)
    text += Escape(k.first) + "\t" + Escape(k.second) + "\t" + Escape(v) + "\n";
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
