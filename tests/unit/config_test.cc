/*
 * Runs TOML texts through decodeConfig and checks either the resulting GlobalConf or the wording
 * of the error, then checks how config.toml is looked up on disk. decodeOk and decodeErr pass
 * "config.toml" as the file name and runCases passes "conf/config.toml", which is why the expected
 * errors start with those names. runCases drives one field of one section through a table of
 * ValueCase rows. The ConfigLookup tests build a temporary directory tree and go through
 * loadConfig, findConfigFile or InitConfig. InitConfig works on the process-wide working directory
 * and GF, so its test must restore the directory before it can return early.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_decode.h"
#include "config/config_file.h"
#include "config/toml_decode.h"

namespace ao {
namespace {

namespace fs = std::filesystem;

// Every field, one "Section.Key=value" line each, written independently of the decoder's
// own field table so that a field wired to the wrong key shows up.
std::string dump(const GlobalConf& c) {
  // The stream has no boolalpha, so booleans come out as 1 or 0, and the expected text of the
  // full-file test relies on that.
  std::ostringstream o;
  // The Mongo sections share one struct, so the section name goes in as the prefix that tells
  // their lines apart.
  auto mgo = [&](const char* s, const MgoConf& m) {
    o << s << ".Host=" << m.Host << "\n"
      << s << ".DB=" << m.DB << "\n"
      << s << ".Coll=" << m.Coll << "\n"
      << s << ".Username=" << m.Username << "\n"
      << s << ".Password=" << m.Password << "\n"
      << s << ".Size=" << m.Size << "\n";
  };
  // The order of sections and keys is part of the result, because the full-file test compares the
  // whole text at once. A new field has to be added here and in that expected text, or a wrong key
  // for it goes unnoticed.
  mgo("Mongob", c.Mongob);
  o << "Cron.Spec=" << c.Cron.Spec << "\nCron.Url=" << c.Cron.Url << "\nCron.Start=" << c.Cron.Start
    << "\nCron.End=" << c.Cron.End << "\nCron.Delete=" << c.Cron.Delete << "\n";
  mgo("Mongop", c.Mongop);
  const MysqlConf& m = c.Mysql;
  o << "Mysql.Address=" << m.Address << "\nMysql.Dbname=" << m.Dbname
    << "\nMysql.Dbname2=" << m.Dbname2 << "\nMysql.Dbname3=" << m.Dbname3
    << "\nMysql.Username=" << m.Username << "\nMysql.Password=" << m.Password
    << "\nMysql.Table=" << m.Table << "\nMysql.Table2=" << m.Table2 << "\nMysql.Table3=" << m.Table3
    << "\nMysql.Table4=" << m.Table4 << "\nMysql.Table5=" << m.Table5
    << "\nMysql.Table6=" << m.Table6 << "\nMysql.Table7=" << m.Table7 << "\nMysql.Stime=" << m.Stime
    << "\nMysql.Etime=" << m.Etime << "\nMysql.Test=" << m.Test << "\n";
  const LogConf& l = c.Log;
  o << "Log.LogPath=" << l.LogPath << "\nLog.MaxSize=" << l.MaxSize
    << "\nLog.Compress=" << l.Compress << "\nLog.MaxAge=" << l.MaxAge
    << "\nLog.MaxBackups=" << l.MaxBackups << "\nLog.LogLevel=" << l.LogLevel
    << "\nLog.Format=" << l.Format << "\n";
  mgo("Mongospider", c.Mongospider);
  o << "Email.Api=" << c.Email.Api << "\nEmail.To=" << c.Email.To << "\n";
  o << "Clickhouse.Host=" << c.Clickhouse.Host << "\nClickhouse.Username=" << c.Clickhouse.Username
    << "\nClickhouse.Password=" << c.Clickhouse.Password << "\nClickhouse.DB=" << c.Clickhouse.DB
    << "\n";
  return o.str();
}

// Uses EXPECT rather than ASSERT, since a fatal gtest assertion cannot sit in a function that
// returns a value. After a failure the caller goes on with a default GlobalConf, so further
// mismatches may follow the first message.
GlobalConf decodeOk(const std::string& text) {
  Result<GlobalConf> conf = decodeConfig(text, "config.toml");
  EXPECT_TRUE(conf.ok()) << text << "\n-> " << (conf.ok() ? "" : conf.error());
  return conf.ok() ? *conf : GlobalConf{};
}

// An unexpected success is recorded as a failure here and gives "". Callers that search for a
// piece of text in the result then fail as well, but a check that some text is absent would pass
// on "", so the EXPECT_FALSE is what catches that case.
std::string decodeErr(const std::string& text) {
  Result<GlobalConf> conf = decodeConfig(text, "config.toml");
  EXPECT_FALSE(conf.ok()) << text;
  return conf.ok() ? "" : conf.error();
}

// The strings and numbers all differ, for example Size is 1, 5 and 6 in the Mongo sections, so two
// fields of such a type that were swapped would show up as wrong lines. The decoded result is
// compared through dump, not field by field.
TEST(DecodeConfig, FullFileFillsEveryField) {
  const GlobalConf conf = decodeOk(R"(
[Mongob]
Host = "b-host"
DB = "b-db"
Coll = "b-coll"
Username = "b-user"
Password = "b-pass"
Size = 1
[Cron]
Spec = "0 0 2 * * *"
Url = "https://chat.example.com/hook?key=k"
Start = 2
End = 3
Delete = 4
[Mongop]
Host = "p-host"
DB = "p-db"
Coll = "p-coll"
Username = "p-user"
Password = "p-pass"
Size = 5
[Mysql]
Address = "127.0.0.1:3306"
Dbname = "analysis"
Dbname2 = "velmor"
Dbname3 = "subject"
Username = "my-user"
Password = "my-pass"
Table = "t1"
Table2 = "t2"
Table3 = "t3"
Table4 = "t4"
Table5 = "t5"
Table6 = "t6"
Table7 = "t7"
Stime = "2024-01-01 00:00:00"
Etime = "2024-02-01 00:00:00"
Test = true
[Log]
LogPath = "logs/app.log"
MaxSize = 20
Compress = true
MaxAge = 7
MaxBackups = 8
LogLevel = "info"
Format = "json"
[Mongospider]
Host = "s-host"
DB = "s-db"
Coll = "s-coll"
Username = "s-user"
Password = "s-pass"
Size = 6
[Email]
Api = "https://mail.example.com"
To = "ops@example.com"
[Clickhouse]
Host = "127.0.0.1:8123"
Username = "ck-user"
Password = "ck-pass"
DB = "dw"
)");
  // One comparison of the whole text lets gtest print a line diff that names the field that went
  // wrong.
  EXPECT_EQ(dump(conf), R"(Mongob.Host=b-host
Mongob.DB=b-db
Mongob.Coll=b-coll
Mongob.Username=b-user
Mongob.Password=b-pass
Mongob.Size=1
Cron.Spec=0 0 2 * * *
Cron.Url=https://chat.example.com/hook?key=k
Cron.Start=2
Cron.End=3
Cron.Delete=4
Mongop.Host=p-host
Mongop.DB=p-db
Mongop.Coll=p-coll
Mongop.Username=p-user
Mongop.Password=p-pass
Mongop.Size=5
Mysql.Address=127.0.0.1:3306
Mysql.Dbname=analysis
Mysql.Dbname2=velmor
Mysql.Dbname3=subject
Mysql.Username=my-user
Mysql.Password=my-pass
Mysql.Table=t1
Mysql.Table2=t2
Mysql.Table3=t3
Mysql.Table4=t4
Mysql.Table5=t5
Mysql.Table6=t6
Mysql.Table7=t7
Mysql.Stime=2024-01-01 00:00:00
Mysql.Etime=2024-02-01 00:00:00
Mysql.Test=1
Log.LogPath=logs/app.log
Log.MaxSize=20
Log.Compress=1
Log.MaxAge=7
Log.MaxBackups=8
Log.LogLevel=info
Log.Format=json
Mongospider.Host=s-host
Mongospider.DB=s-db
Mongospider.Coll=s-coll
Mongospider.Username=s-user
Mongospider.Password=s-pass
Mongospider.Size=6
Email.Api=https://mail.example.com
Email.To=ops@example.com
Clickhouse.Host=127.0.0.1:8123
Clickhouse.Username=ck-user
Clickhouse.Password=ck-pass
Clickhouse.DB=dw
)");
}

TEST(DecodeConfig, EmptyOrCommentOnlyFileLeavesEverythingZero) {
  // Covers no text at all, comments alone, and section headers without keys. A missing section or
  // key is therefore no error and leaves the value that GlobalConf{} gives the field.
  for (const char* text : {"", "# nothing set\n\n", "[Cron]\n[Mysql]\n[Log]\n[Clickhouse]\n"}) {
    EXPECT_EQ(dump(decodeOk(text)), dump(GlobalConf{})) << text;
  }
}

// Mixes lower, upper and mixed case in both section and key names. "[MYSQL]" with "DBNAME2" must
// reach Mysql.Dbname2 and not Dbname, so a key has to match as a whole and not by its beginning.
TEST(DecodeConfig, SectionAndKeyNamesIgnoreCase) {
  const GlobalConf conf = decodeOk(R"(
[cron]
spec = "@every 1h"
[MYSQL]
dbname = "analysis"
DBNAME2 = "velmor"
tEsT = true
[log]
maxsize = 5
[ClickHouse]
db = "dw"
[email]
to = "ops"
)");
  EXPECT_EQ(conf.Cron.Spec, "@every 1h");
  EXPECT_EQ(conf.Mysql.Dbname, "analysis");
  EXPECT_EQ(conf.Mysql.Dbname2, "velmor");
  EXPECT_TRUE(conf.Mysql.Test);
  EXPECT_EQ(conf.Log.MaxSize, 5);
  EXPECT_EQ(conf.Clickhouse.DB, "dw");
  EXPECT_EQ(conf.Email.To, "ops");

  // Dotted keys and inline tables are tables too.
  const GlobalConf dotted = decodeOk("cron.spec = \"@daily\"\nLog = { format = \"json\" }\n");
  // "cron.spec" at the top level makes the same table as a [cron] header would, so the decoder has
  // to go by the parsed tree and not by header lines.
  EXPECT_EQ(dotted.Cron.Spec, "@daily");
  EXPECT_EQ(dotted.Log.Format, "json");
}

// Names that differ only in case are two keys to TOML and one field to us: refused, since no
// order between them is visible in the file.
TEST(DecodeConfig, SameNameTwiceInDifferentCaseIsAnError) {
  EXPECT_EQ(
      decodeErr("[Cron]\nSpec = \"a\"\nspec = \"b\"\n"),
      "config.toml:3: [Cron] spec: Spec and spec are one key, as names do not depend on case");
  EXPECT_NE(decodeErr("[Cron]\nSpec = \"a\"\n[cron]\nUrl = \"u\"\n")
                .find("[Cron] and [cron] are one section"),
            std::string::npos);
  // Unknown keys are not looked at, so their spelling does not matter.
  EXPECT_EQ(decodeOk("[Cron]\nFoo = 1\nfoo = \"x\"\n").Cron.Spec, "");
}

// Decodes one base text alone and then with additions, and checks that the fields set by the base
// come out the same. The additions are of three kinds: unknown keys, unknown sections and known
// fields that the base leaves out.
TEST(DecodeConfig, IgnoredSectionsAndKeysChangeNothingThatIsRead) {
  const std::string base =
      "[Cron]\nSpec = \"0 0 2 * * *\"\nUrl = \"u\"\n"
      "[Mysql]\nDbname = \"a\"\nTest = true\n"
      "[Log]\nMaxSize = 3\n"
      "[Clickhouse]\nHost = \"h:8123\"\n";
  // Appending to base is valid TOML because a subtable such as [Mysql.Nested] may come after other
  // sections. The decoder has to skip that table, the mixed array in [Unknown] and the array of
  // tables [[Jobs]] without trying to convert them.
  const std::string extra = base +
                            "[Mysql.Nested]\nX = 1\n"  // unknown subtable of a known section
                            "[Mongob]\nHost = \"m\"\nSize = 9\n"
                            "[Email]\nApi = \"e\"\nTo = \"t\"\n"
                            "[Unknown]\nAnything = [1, { a = 2 }]\n"
                            "[[Jobs]]\nName = \"x\"\n";
  const GlobalConf plain = decodeOk(base);
  const GlobalConf noisy = decodeOk(extra);
  // Version has to stand before the first header, or TOML would make it a key of that section.
  // Stime is a bare TOML date-time while Etime is a quoted string; a text field has to accept both
  // forms.
  const GlobalConf timed = decodeOk(
      "Version = 3\n"
      "[Cron]\nSpec = \"0 0 2 * * *\"\nUrl = \"u\"\nBogus = [[1], []]\n"
      "[Mysql]\nDbname = \"a\"\nTest = true\nStime = 2024-01-01 00:00:00\n"
      "Etime = \"2024-02-01 00:00:00\"\n"
      "[Log]\nMaxSize = 3\n"
      "[Clickhouse]\nHost = \"h:8123\"\n");
  // Compares just the fields that base sets. A full dump would differ by design, since noisy also
  // fills Mongob and Email, and timed also fills Stime and Etime.
  for (const GlobalConf* c : {&noisy, &timed}) {
    EXPECT_EQ(c->Cron.Spec, plain.Cron.Spec);
    EXPECT_EQ(c->Cron.Url, plain.Cron.Url);
    EXPECT_EQ(c->Mysql.Dbname, plain.Mysql.Dbname);
    EXPECT_EQ(c->Mysql.Test, plain.Mysql.Test);
    EXPECT_EQ(c->Log.MaxSize, plain.Log.MaxSize);
    EXPECT_EQ(c->Clickhouse.Host, plain.Clickhouse.Host);
  }
  EXPECT_EQ(noisy.Mongob.Host, "m");  // accepted, only nobody reads it
}

// One row of a conversion table. Whether value is set decides which half of runCases applies;
// error_part is ignored for successes. Left at its default "", it matches any error, so a failing
// row should name the part that matters.
struct ValueCase {
  const char* toml;                  // the value as written after "Key = "
  std::optional<std::string> value;  // the decoded field as text, or nullopt: an error
  const char* error_part = "";       // for errors, a part of the text
};

// Decodes "[Section]\nKey = <value>" and returns the field as text, or the error.
template <class Get>
void runCases(const char* section, const char* key, Get get, const std::vector<ValueCase>& cases) {
  // The ASSERT lines below return from runCases alone: the first row that goes the wrong way ends
  // the table, but the calling test carries on with the statements after it.
  for (const ValueCase& c : cases) {
    const std::string text = std::string("[") + section + "]\n" + key + " = " + c.toml + "\n";
    Result<GlobalConf> conf = decodeConfig(text, "conf/config.toml");
    // Tests whether a value is present, not whether it is empty: the row {"\"\"", ""} for Password
    // expects a success with empty text.
    if (c.value) {
      // gtest evaluates the streamed part only when the assertion fails, so error() is read here
      // only for a failed result, and get(*conf) in the other branch only for one that holds a
      // value.
      ASSERT_TRUE(conf.ok()) << text << " -> " << conf.error();
      EXPECT_EQ(get(*conf), *c.value) << text;
    } else {
      ASSERT_FALSE(conf.ok()) << text << " -> " << get(*conf);
      const std::string where = std::string("conf/config.toml:2: [") + section + "] " + key + ": ";
      // rfind with start position 0 can match only at the very beginning, so this is a prefix
      // test: the error must open with file, line, section and key.
      EXPECT_EQ(conf.error().rfind(where, 0), 0u) << conf.error();
      EXPECT_NE(conf.error().find(c.error_part), std::string::npos) << conf.error();
    }
  }
}

TEST(DecodeConfig, IntegerFieldsConvertLeniently) {
  runCases("Log", "MaxSize", [](const GlobalConf& c) { return std::to_string(c.Log.MaxSize); },
           {
               {"20", "20"},
               {"-3", "-3"},
               {"\"20\"", "20"},
               {"\" -3 \"", "-3"},
               {"\"+7\"", "7"},
               {"\"\"", "0"},
               {"\"  \"", "0"},
               {"20.0", "20"},
               {"-1e3", "-1000"},
               {"0x10", "16"},  // a TOML hex integer, not a string
               {"\"9223372036854775807\"", "9223372036854775807"},
               {"\"-9223372036854775808\"", "-9223372036854775808"},
               {"\"abc\"", std::nullopt, "cannot convert \"abc\" to an integer"},
               {"\"12abc\"", std::nullopt, "cannot convert \"12abc\" to an integer"},
               {"\"1.5\"", std::nullopt, "cannot convert \"1.5\" to an integer"},
               {"\"0x10\"", std::nullopt, "cannot convert \"0x10\""},
               {"\"1_000\"", std::nullopt, "cannot convert \"1_000\""},
               {"\"+-5\"", std::nullopt, "cannot convert \"+-5\""},
               {"\"-\"", std::nullopt, "cannot convert \"-\""},
               {"\"9223372036854775808\"", std::nullopt, "out of the 64-bit range"},
               {"1.5", std::nullopt, "cannot convert 1.5 to an integer: it has a fraction"},
               {"9.3e18", std::nullopt, "out of the 64-bit range"},
               {"nan", std::nullopt, "cannot convert nan to an integer"},
               {"inf", std::nullopt, "cannot convert inf to an integer"},
               {"true", std::nullopt, "cannot convert true to an integer"},
               {"2024-01-01", std::nullopt, "cannot convert 2024-01-01 to an integer"},
               {"[1]", std::nullopt, "cannot convert an array to an integer"},
               {"{ a = 1 }", std::nullopt, "cannot convert a table to an integer"},
           });
}

TEST(DecodeConfig, MaxSizeAbcNamesFileSectionAndKey) {
  EXPECT_EQ(decodeErr("[Log]\nLogPath = \"x\"\nMaxSize = \"abc\"\n"),
            "config.toml:3: [Log] MaxSize: cannot convert \"abc\" to an integer");
  // Names as written, so that the operator finds them in the file.
  EXPECT_EQ(decodeErr("[log]\nmaxsize = \"abc\"\n"),
            "config.toml:2: [log] maxsize: cannot convert \"abc\" to an integer");
}

// Numbers count as true when they are not zero, quoted or not, so "2", "-1" and 0.5 are true;
// unlike an integer field, a boolean accepts a fraction. The words true and false are matched
// without regard to case or surrounding blanks, and a blank string is false. Shorthands such as
// "yes" or "t" are errors, and so is a quoted number too large for 64 bits.
TEST(DecodeConfig, BooleanFieldsConvertLeniently) {
  runCases("Mysql", "Test", [](const GlobalConf& c) { return c.Mysql.Test ? "T" : "F"; },
           {
               {"true", "T"},
               {"false", "F"},
               {"\"true\"", "T"},
               {"\"TRUE\"", "T"},
               {"\" False \"", "F"},
               {"\"\"", "F"},
               {"\"1\"", "T"},
               {"\"0\"", "F"},
               {"\"2\"", "T"},
               {"\"-1\"", "T"},
               {"1", "T"},
               {"0", "F"},
               {"-2", "T"},
               {"0.0", "F"},
               {"0.5", "T"},
               {"\"yes\"", std::nullopt, "cannot convert \"yes\" to a boolean"},
               {"\"t\"", std::nullopt, "cannot convert \"t\" to a boolean"},
               {"\"99999999999999999999\"", std::nullopt, "to a boolean"},
               {"nan", std::nullopt, "cannot convert nan to a boolean"},
               {"[true]", std::nullopt, "cannot convert an array to a boolean"},
           });
  // Sends a quoted number to the other boolean field, so that the lenient conversion is shown not
  // to be special to Mysql.Test.
  EXPECT_TRUE(decodeOk("[Log]\nCompress = \"1\"\n").Log.Compress);
}

// An operator may forget the quotes around a numeric password: 123456 must arrive as the text
// "123456". Arrays and tables have no single text form and are refused.
TEST(DecodeConfig, TextFieldsTakeUnquotedScalarsAsText) {
  runCases("Mysql", "Password", [](const GlobalConf& c) { return c.Mysql.Password; },
           {
               {"\"p@ss/word\"", "p@ss/word"},
               {"\"\"", ""},
               {"123456", "123456"},
               {"-7", "-7"},
               {"1.5", "1.5"},
               {"true", "true"},
               {"[\"a\"]", std::nullopt, "cannot convert an array to text"},
               {"{ a = \"b\" }", std::nullopt, "cannot convert a table to text"},
           });
  EXPECT_EQ(decodeOk("[Mysql]\nStime = 2024-01-02\n").Mysql.Stime, "2024-01-02");
  // Checks just that a date-time gives some text; the exact form, such as the separator between
  // date and time, is not fixed here.
  EXPECT_NE(decodeOk("[Mysql]\nStime = 2024-01-02 03:04:05\n").Mysql.Stime, "");
}

// Hiding has two separate paths: the converters, called directly here with a file, section and
// key, and syntax errors reported by the parser. In the syntax case the key and " = " take columns
// 1 to 11 and the 23 digits columns 12 to 34, so column 35 is the place just after the number.
TEST(DecodeConfig, PasswordValuesNeverReachAnErrorText) {
  // Today every Password is text and takes any scalar; guard the conversion itself.
  toml::table t = toml::parse("password = \"s3cret\"\nother = \"s3cret\"\n");
  // The key is written in lower case on purpose, as hiding must not depend on the spelling
  // "Password".
  Result<int64_t> hidden = decodeInt(*t.get("password"), {"config.toml", "Mysql", "password"});
  ASSERT_FALSE(hidden.ok());
  EXPECT_EQ(hidden.error(),
            "config.toml:1: [Mysql] password: cannot convert <hidden> to an integer");
  // The same value under a harmless key is shown in full, which proves that the key name, not the
  // value, triggers the hiding.
  Result<bool> shown = decodeBool(*t.get("other"), {"config.toml", "Mysql", "other"});
  ASSERT_FALSE(shown.ok());
  EXPECT_NE(shown.error().find("\"s3cret\""), std::string::npos);

  // toml++ quotes the bad text of a syntax error; not on a Password line.
  EXPECT_EQ(decodeErr("[Mysql]\nPassword = 12345678901234567890123\n"),
            "config.toml:2:35: not valid TOML in a Password line (the text is not shown)");
  // A line can hold a password without starting with the bare word Password: one text quotes the
  // key and has a bad escape, the other uses a dotted key in odd case with an unquoted value. Both
  // must be recognised although neither parses.
  for (const char* text :
       {"[Mysql]\n\"password\" = \"s3cret\\q\"\n", "mysql.PassWord = s3cret\n"}) {
    const std::string err = decodeErr(text);
    EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
    EXPECT_NE(err.find("Password line"), std::string::npos) << err;
  }
  // The counterpart with Username: the same oversized number does appear in the message, so
  // ordinary syntax errors keep their helpful detail.
  EXPECT_NE(
      decodeErr("[Mysql]\nUsername = 12345678901234567890123\n").find("12345678901234567890123"),
      std::string::npos);
}

// A known section name must hold a table. A plain string is refused, and so is [[log]], which TOML
// reads as an array of tables; the message repeats the name as it is written in the file.
TEST(DecodeConfig, SectionThatIsNotATableIsAnError) {
  EXPECT_EQ(decodeErr("Cron = \"0 0 2 * * *\"\n"),
            "config.toml:1: Cron: must be a table [Cron], not string");
  EXPECT_NE(decodeErr("[[log]]\nMaxSize = 1\n").find("log: must be a table [log], not array"),
            std::string::npos);
  // A top-level key that is no section is ignored whatever its type.
  EXPECT_EQ(decodeOk("Name = \"x\"\nList = [1]\n").Cron.Spec, "");
}

// The texts cover an unclosed header, an unclosed string, a bare word as value, an integer beyond
// 64 bits and a repeated key. The repeated key has the same spelling both times, so TOML itself
// refuses it, unlike the pair Spec and spec, which gets a message of its own.
TEST(DecodeConfig, InvalidTomlNamesFileAndPosition) {
  for (const char* text :
       {"[Cron\nSpec = \"x\"\n", "[Cron]\nSpec = \"x\n", "[Cron]\nSpec = x\n",
        "[Log]\nMaxSize = 99999999999999999999\n", "[Cron]\nSpec = \"a\"\nSpec = \"b\"\n"}) {
    const std::string err = decodeErr(text);
    EXPECT_EQ(err.rfind("config.toml:", 0), 0u) << err;
    EXPECT_NE(err.find(": not valid TOML: "), std::string::npos) << err;
  }
  EXPECT_EQ(decodeErr("a = 1\n[Cron\n").rfind("config.toml:2:", 0), 0u);
}

TEST(DecodeConfig, ExampleFileDecodes) {
  // The path starts from where this source was compiled, so the source tree has to be present at
  // run time. If the compiler was given a relative path, the working directory matters too.
  const fs::path example = fs::path(__FILE__).parent_path() / "../../conf/config.example.toml";
  std::ifstream in(example);
  ASSERT_TRUE(in) << example;
  std::stringstream text;
  text << in.rdbuf();
  const GlobalConf conf = decodeOk(text.str());
  // These values are copied from the example file; whoever edits them there has to change them
  // here.
  EXPECT_EQ(conf.Cron.Spec, "0 0 2 * * *");
  EXPECT_EQ(conf.Clickhouse.Host, "127.0.0.1:8123");
  EXPECT_EQ(conf.Log.MaxSize, 20);
}

// A temporary tree: <root>/work is the working directory, with <root>/work/conf and
// <root>/conf as the other two places.
class ConfigLookup : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X characters in place, so it needs the writable buffer of pattern,
  // which afterwards holds the real directory name. A fatal failure here makes gtest skip the test
  // body.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ao-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directories(work_ / "conf");
    fs::create_directories(root_ / "conf");
  }
  // The error_code overload keeps a failed clean-up from throwing out of TearDown; the code itself
  // is ignored.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Writes a config.toml whose Cron.Spec says where it lies.
  void put(const fs::path& dir, const std::string& spec) {
    std::ofstream(dir / "config.toml") << "[Cron]\nSpec = \"" << spec << "\"\n";
  }

  // Folds both outcomes into one string, so a test can state the expected winner or the expected
  // error with a single comparison. The "error: " prefix keeps the two apart.
  std::string specFound() {
    Result<GlobalConf> conf = loadConfig(work_);
    return conf.ok() ? conf->Cron.Spec : "error: " + conf.error();
  }

  fs::path root_, work_;
};

TEST_F(ConfigLookup, FirstDirectoryThatHoldsTheFileWins) {
  struct Case {
    bool dot, conf, parent;
    std::string want;
  };
  // Rows tell which places hold a file and whose Spec must be found. With {false, true, true} the
  // working directory has none, so its conf directory wins over the parent's.
  for (const Case& c : std::vector<Case>{{true, true, true, "dot"},
                                         {true, true, false, "dot"},
                                         {true, false, true, "dot"},
                                         {false, true, true, "conf"},
                                         {false, false, true, "parent"}}) {
    // The rows share one tree, so files from the row before have to go first. fs::remove merely
    // returns false when there is nothing to delete.
    for (const fs::path& dir : {work_, work_ / "conf", root_ / "conf"}) {
      fs::remove(dir / "config.toml");
    }
    if (c.dot) put(work_, "dot");
    if (c.conf) put(work_ / "conf", "conf");
    if (c.parent) put(root_ / "conf", "parent");
    EXPECT_EQ(specFound(), c.want) << c.dot << c.conf << c.parent;
  }
}

TEST_F(ConfigLookup, NoFileNamesTheThreeDirectories) {
  // SetUp makes the directories but no files, so the search runs through all three places and
  // fails. The message adds the working directory because the listed names are relative to it.
  Result<std::string> found = findConfigFile(work_);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(),
            "no config.toml in \"./\", \"./conf/\" or \"../conf/\" (working directory " +
                work_.string() + ")");
}

// A good file waits in the next directory, yet the error of the first must come back. Falling
// through would silently start the program with settings the operator did not mean.
TEST_F(ConfigLookup, BrokenFirstFileIsReportedNotPassedOver) {
  std::ofstream(work_ / "config.toml") << "[Log]\nMaxSize = \"abc\"\n";
  put(work_ / "conf", "conf");
  const std::string expected_path = (work_ / "config.toml").string();
  EXPECT_EQ(specFound(),
            "error: " + expected_path + ":2: [Log] MaxSize: cannot convert \"abc\" to an integer");

  // The regular file has to be removed before a directory can take the same name.
  fs::remove(work_ / "config.toml");
  fs::create_directory(work_ / "config.toml");
  // Checks the message up to the reason alone.
  EXPECT_EQ(specFound().rfind("error: cannot read " + expected_path + ": ", 0), 0u);
}

// A first candidate that exists in any form but is no readable regular file is reported, never
// passed over for the good file behind it, and never opened when reading it could hang or flood.
TEST_F(ConfigLookup, UnreadableFirstCandidateIsReportedNotPassedOver) {
  // Here make puts the odd object at the candidate path and why is the exact reason expected at
  // the end of the message.
  struct Case {
    std::string name;
    std::string candidate;  // relative to the working directory
    std::function<void(const fs::path&)> make;
    std::string why;
  };
  // Opening a FIFO for reading can block until a writer comes, and /dev/zero has no end, so the
  // kind of file has to be known before reading. The oversized file is 1048576 characters plus "#
  // " and a newline, 1048579 bytes in all, just over the limit. Being a single comment, it is
  // valid TOML, so size is the one reason to refuse it.
  const std::vector<Case> cases = {
      {"dangling symbolic link", "config.toml",
       [](const fs::path& p) { fs::create_symlink("missing.toml", p); },
       "a symbolic link to nothing"},
      {"FIFO", "config.toml", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"link to a device", "config.toml",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
      {"directory", "conf/config.toml", [](const fs::path& p) { fs::create_directory(p); },
       "not a regular file"},
      {"file over 1 MiB", "config.toml",
       [](const fs::path& p) { std::ofstream(p) << "# " << std::string(1 << 20, 'x') << "\n"; },
       "larger than 1048576 bytes"},
  };
  // The good file lies in the last place searched, behind both candidate paths used in the table.
  put(root_ / "conf", "parent");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = work_ / c.candidate;
    c.make(path);
    EXPECT_EQ(specFound(), "error: cannot read " + path.string() + ": " + c.why);
    // Removes a symbolic link itself and not what it points to, which matters for the link to the
    // device. It also deletes the empty directory, so the next row starts with a free path.
    fs::remove(path);
  }
  // With the odd objects gone the good file is found, so the errors above did not come from a
  // broken fallback.
  EXPECT_EQ(specFound(), "parent");
}

TEST_F(ConfigLookup, InitConfigReadsFromTheWorkingDirectoryIntoGF) {
  const fs::path before = fs::current_path();
  put(root_ / "conf", "parent");
  fs::current_path(work_);
  // GF is global and may hold values from earlier code, so it is cleared for the check on Spec to
  // mean something.
  GF = GlobalConf{};
  const Status ok = InitConfig();
  // Must stay an EXPECT: returning here would leave the process in a directory that TearDown is
  // about to delete.
  EXPECT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(GF.Cron.Spec, "parent");

  // A failure leaves GF as it was and names the file by its relative path.
  std::ofstream("config.toml") << "[Log]\nMaxSize = \"abc\"\n";
  const Status bad = InitConfig();
  // Goes back before the first ASSERT, so that a failure below cannot skip it.
  fs::current_path(before);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "config.toml:2: [Log] MaxSize: cannot convert \"abc\" to an integer");
  // The Spec from the first, successful load is still there; a decode straight into GF could have
  // wiped it before failing.
  EXPECT_EQ(GF.Cron.Spec, "parent");
}

}  // namespace
}  // namespace ao
