// A fresh database in a temporary directory, on one connection of our own, with the German
// date settings the library runs under; and table objects opened on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/data/ads_connection.h"
#include "platform/rtl/date_time.h"
#include "tests/support/temp_db.h"

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings::Set({u'.', u"DD.MM.YYYY"});
    conn_.OpenDatabase(dir_.File("t.db"));
    conn_.Engine().SetDateFormat("DD.MM.YYYY");
  }

  /// A table object of class T, open on `name`.
  template <class T>
  std::unique_ptr<T> OpenTable(const String& name) {
    auto t = std::make_unique<T>();
    t->AdsConnection = &conn_;
    t->TableName = name;
    t->Open();
    return t;
  }

  TempDir dir_;
  TAdsConnection conn_;
};
