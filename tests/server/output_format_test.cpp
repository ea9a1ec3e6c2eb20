/*
 * Checks how result sets are printed as an aligned table, as CSV and as JSON. It covers two paths:
 * PrintResult on a finished ResultSet, and a streaming printer from MakeResultPrinter that is fed
 * Columns, then Row for each row, then Abandon. Sample builds two rows whose second row holds a
 * comma, quotes and a newline next to a default Cell, so each format's quoting and null handling
 * shows. Print captures one format's output as a string. Other cases cover statements without
 * rows, a status line after rows, the table's bounded holding of rows before it prints, and how
 * blob cells display.
 */
#include "server/output_format.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qb::server;

namespace {

// Cells are built in aggregate order: kind, integer, a third field left at zero, then text, and
// only the field that matches the kind is filled.
Cell Text(std::string s) { return {Cell::Kind::kText, 0, 0, std::move(s)}; }
Cell Int(int64_t i) { return {Cell::Kind::kInteger, i, 0, {}}; }

ResultSet Sample() {
  ResultSet rs;
  rs.has_rows = true;
  rs.columns = {"name", "n"};
  // The default Cell{} in the second row prints as a blank table cell, an empty CSV field and JSON
  // null, as the tests below expect.
  rs.rows = {{Text("Größe"), Int(5)}, {Text("a,\"b\"\nc"), Cell{}}};
  return rs;
}

std::string Print(const ResultSet& rs, OutputFormat f) {
  std::ostringstream out;
  PrintResult(rs, f, out);
  return out.str();
}

TEST(OutputFormat, TableAlignsByCharactersAndRightAlignsNumbers) {
  ResultSet rs = Sample();
  // 'abcdefg' has 7 characters and sets the name column's width. 'Größe' is 5 characters but 7
  // bytes in UTF-8, and the expected padding of 3 spaces shows width is counted in characters, not
  // bytes.
  rs.rows[1][0] = Text("abcdefg");
  EXPECT_EQ(Print(rs, OutputFormat::kTable),
            " name    | n\n"
            "---------+---\n"
            " Größe   | 5\n"
            " abcdefg |  \n"
            "(2 rows)\n");
}

TEST(OutputFormat, CsvQuotesWhatNeedsQuoting) {
  // Records end with CRLF. The field with a comma, quotes and a newline is wrapped in quotes with
  // each inner quote doubled, and the null cell leaves an empty field after the last comma.
  EXPECT_EQ(Print(Sample(), OutputFormat::kCsv), "name,n\r\nGröße,5\r\n\"a,\"\"b\"\"\nc\",\r\n");
}

TEST(OutputFormat, JsonKeepsTypes) {
  // Keys come out as n then name, the reverse of the column order. The integer stays a bare
  // number, the null cell becomes null, and the text's quotes and newline are escaped.
  EXPECT_EQ(Print(Sample(), OutputFormat::kJson), R"([{"n":5,"name":"Größe"},{"n":null,"name":"a,\"b\"\nc"}])" "\n");
}

TEST(OutputFormat, StatementsWithoutRows) {
  ResultSet rs;
  rs.changes = 3;
  rs.status = "3 rows changed";
  // Without rows, the table prints only the status, CSV prints nothing, and JSON prints one object
  // holding changes and status.
  EXPECT_EQ(Print(rs, OutputFormat::kTable), "3 rows changed\n");
  EXPECT_EQ(Print(rs, OutputFormat::kCsv), "");
  EXPECT_EQ(Print(rs, OutputFormat::kJson), R"({"changes":3,"status":"3 rows changed"})" "\n");
}

TEST(OutputFormat, AProceduresRowCountFollowsItsRowsInEveryFormat) {
  ResultSet rs;
  rs.has_rows = true;
  rs.columns = {"Anzahl"};
  rs.changes = 7;
  rs.status = "EXECUTE PROCEDURE GetOpData: 7 rows";
  // has_rows with no rows still gives the table its header, rule and "(0 rows)" before the status.
  // CSV gives the header and then the status as a last record. JSON gives an empty array, then the
  // status object on its own line.
  EXPECT_EQ(Print(rs, OutputFormat::kTable), " Anzahl\n--------\n(0 rows)\nEXECUTE PROCEDURE GetOpData: 7 rows\n");
  EXPECT_EQ(Print(rs, OutputFormat::kCsv), "Anzahl\r\nEXECUTE PROCEDURE GetOpData: 7 rows\r\n");
  EXPECT_EQ(Print(rs, OutputFormat::kJson), "[]\n" R"({"changes":7,"status":"EXECUTE PROCEDURE GetOpData: 7 rows"})" "\n");
  // Rows and status together; a status that needs quoting in CSV gets it.
  rs = Sample();
  rs.changes = 2;
  rs.status = "p, \"q\": 2 rows";
  // The status record holds a comma and quotes, so it is quoted like any other field.
  EXPECT_EQ(Print(rs, OutputFormat::kCsv), "name,n\r\nGröße,5\r\n\"a,\"\"b\"\"\nc\",\r\n\"p, \"\"q\"\": 2 rows\"\r\n");
  EXPECT_TRUE(Print(rs, OutputFormat::kTable).ends_with("(2 rows)\np, \"q\": 2 rows\n"));
  // In JSON the row array closes first, and the status object follows on its own line with its
  // quotes escaped.
  EXPECT_TRUE(Print(rs, OutputFormat::kJson).ends_with("}]\n" R"({"changes":2,"status":"p, \"q\": 2 rows"})" "\n"));
}

// A statement that fails after some rows leaves its output well formed: what it printed of its
// rows, a JSON array closed, no row count; one that fails before its first row shows nothing.
TEST(OutputFormat, AFailedStatementShowsTheRowsItGaveAndNothingMore) {
  struct Case {
    OutputFormat format;
    std::string after_two_rows;
  } cases[] = {
      {OutputFormat::kTable, " name    | n\n---------+---\n Größe   | 5\n abcdefg |  \n"},
      {OutputFormat::kCsv, "name,n\r\nGröße,5\r\nabcdefg,\r\n"},
      {OutputFormat::kJson, R"([{"n":5,"name":"Größe"},{"n":null,"name":"abcdefg"}])" "\n"},
  };
  ResultSet rs = Sample();
  rs.rows[1][0] = Text("abcdefg");
  for (const auto& c : cases) {
    std::ostringstream out;
    auto printer = MakeResultPrinter(c.format, out);
    printer->Columns(rs.columns);
    for (const auto& row : rs.rows) printer->Row(row);
    // Abandon stands for a failure after the rows. The held table rows are flushed without the "(2
    // rows)" line, CSV keeps its rows, and JSON closes its array.
    printer->Abandon();
    EXPECT_EQ(out.str(), c.after_two_rows);
    std::ostringstream none;
    printer = MakeResultPrinter(c.format, none);
    printer->Columns(rs.columns);
    // Abandoning after only the header prints nothing in any format: no table header and no
    // opening JSON bracket.
    printer->Abandon();
    EXPECT_EQ(none.str(), "");
  }
}

// The table holds rows only to size its columns: from the kTableSizingRows-th row on, each row
// is printed when it comes.
TEST(OutputFormat, ATableHoldsABoundedNumberOfRows) {
  std::ostringstream out;
  auto printer = MakeResultPrinter(OutputFormat::kTable, out);
  printer->Columns({"n"});
  // Rows 1 to kTableSizingRows-1 are only held to size the column, so nothing is written yet.
  for (size_t i = 1; i < kTableSizingRows; ++i) printer->Row({Int(int64_t(i))});
  EXPECT_EQ(out.str(), "");
  // The kTableSizingRows-th row sets off the output: header, rule and every held row appear at
  // once.
  printer->Row({Int(int64_t(kTableSizingRows))});
  // The column is as wide as the widest held number. For example, if kTableSizingRows were 100,
  // the width is 3 and the header ' n' gets 2 spaces of padding.
  const std::string width(std::to_string(kTableSizingRows).size() - 1, ' ');
  EXPECT_TRUE(out.str().starts_with(" n" + width + "\n")) << out.str().substr(0, 40);
  EXPECT_TRUE(out.str().ends_with(" " + std::to_string(kTableSizingRows) + "\n"));
  // A later, wider value is printed as it comes with no re-padding, so it runs past the width
  // fixed by the first rows.
  printer->Row({Int(123456789)});
  EXPECT_TRUE(out.str().ends_with("\n 123456789\n"));
  // A row of much text counts for many.
  std::ostringstream big;
  printer = MakeResultPrinter(OutputFormat::kTable, big);
  printer->Columns({"t"});
  // A single text row of kTableSizingBytes bytes fills the sizing budget by itself, so it is
  // printed without waiting for more rows.
  printer->Row({Text(std::string(kTableSizingBytes, 'x'))});
  EXPECT_GT(big.str().size(), kTableSizingBytes);
}

TEST(OutputFormat, BlobsShowAsTextOrHex) {
  // A blob whose bytes read as text displays as that text; the other blob below displays as
  // upper-case hex inside X'..'.
  Cell ansi{Cell::Kind::kBlob, 0, 0, "Gr\xF6\xDF" "e"};
  Cell binary{Cell::Kind::kBlob, 0, 0, std::string("\x01\xAB", 2)};
  EXPECT_EQ(ansi.Display(), "Größe");
  EXPECT_EQ(binary.Display(), "X'01AB'");
}

}  // namespace
