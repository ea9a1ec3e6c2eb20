// Per-user store of string values under key paths, in place of the Windows registry's
// current-user hive. One file per user: $QUILLBEX_REGISTRY if set, else
// $XDG_CONFIG_HOME/quillbex/registry (or $HOME/.config/quillbex/registry).
//
// File format: UTF-8 lines "key<TAB>name<TAB>value" with \\, \t, \n, \r escaped, after a first
// line "quillbex-registry 1"; CRLF line ends read as well. Writes replace the whole file
// atomically (temporary file, fsync, rename) under an advisory lock on the store file itself,
// so a crash or two writers never leave it half written; without the lock nothing is written.
// A damaged file (a bad line, a wrong first line, a last line cut short) answers the values of
// its good lines; anything else read from it fails, and it is never rewritten.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/rtl/string.h"

/// The store's file for the current user.
std::filesystem::path RegistryStorePath();

/// Value `name` of `key`; empty optional when the key or value is missing.
/// Raises Exception when the store exists but cannot be read, or is damaged and the value is
/// not on one of its good lines.
std::optional<String> RegistryReadValue(const String& key, const String& name);
/// Stores value `name` of `key`, creating the key. Raises Exception when it cannot be written
/// or locked, or the store is damaged.
void RegistryWriteValue(const String& key, const String& name, const String& value);
/// Stores `value` only while the stored value is missing or empty, in one step under the
/// store's lock; answers the value the store holds afterwards.
String RegistryWriteValueIfEmpty(const String& key, const String& name, const String& value);

/// The class library's registry object, as far as the system uses it.
class TRegIniFile {
 public:
  static constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;
  enum RootKey { HKEY_CURRENT_USER };

  explicit TRegIniFile(uint32_t access = KEY_ALL_ACCESS);
  void SetRootKey(RootKey root) { root_ = root; }
  /// Makes `key` current; with `can_create` a missing key counts as made (it exists once a
  /// value is written). Returns false only for an empty key path.
  bool OpenKey(const String& key, bool can_create);
  void CloseKey();
  /// Section "" means the current key itself; a section names a subkey of it.
  String ReadString(const String& section, const String& name, const String& default_value);
  void WriteString(const String& section, const String& name, const String& value);
  /// WriteString unless another writer stored a non-empty value first; answers the stored value.
  String WriteStringIfEmpty(const String& section, const String& name, const String& value);

 private:
  String KeyOf(const String& section) const;
  RootKey root_ = HKEY_CURRENT_USER;
  String current_key_;
};
