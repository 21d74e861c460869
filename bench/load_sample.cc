// ao_load_sample [--orders N] [--seed S]: empties the job's source tables and fills them with a
// generated sample of N orders (default 300) and the rows that belong to them. It reads the
// job's config.toml (same lookup, same databases), so run it where the job runs.
//
// The sample is made and written in chunks, so memory stays flat however many orders are
// asked for.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/init_mysql.h"
#include "app/startup.h"
#include "bench/sample_data.h"
#include "config/config.h"

namespace ao {
namespace {

constexpr int64_t kOrdersPerChunk = 2000;
constexpr size_t kRowsPerInsert = 500;
constexpr const char* kUsage = "usage: ao_load_sample [--orders N] [--seed S]";

struct LoadOptions {
  int64_t orders = 300;
  uint64_t seed = 1;
};

[[noreturn]] void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "ao_load_sample: %s\n", message.c_str());
  std::exit(1);
}

// A whole non-negative decimal number, or nothing.
bool parseCount(const char* text, uint64_t& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

LoadOptions parseOptions(int argc, char** argv) {
  LoadOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view name = argv[k];
    if (name != "--orders" && name != "--seed") {
      fail("unknown argument \"" + std::string(name) + "\"\n" + kUsage);
    }
    uint64_t value = 0;
    const char* text = k + 1 < argc ? argv[++k] : nullptr;
    if (!parseCount(text, value)) {
      fail(std::string(name) + " needs a whole number, got \"" + (text ? text : "") + "\"\n" +
           kUsage);
    }
    if (name == "--seed") {
      options.seed = value;
    } else if (value > static_cast<uint64_t>(INT64_MAX / 2)) {
      fail("--orders " + std::to_string(value) + " is too many");
    } else {
      options.orders = static_cast<int64_t>(value);
    }
  }
  return options;
}

// One table the sample fills, with the handle that reaches it.
struct SampleTable {
  const MysqlDB* db;
  std::string database;
  std::string name;
  int64_t rows = 0;
};

class Loader {
 public:
  Loader()
      : tables_{
            {&AnalysisDB, GF.Mysql.Dbname, DataexportOrder::TableName()},
            {&VelmorDB, GF.Mysql.Dbname2, OrderSaleRecord::TableName()},
            {&AnalysisDB, GF.Mysql.Dbname, ReturnMoneyRecord::TableName()},
            {&AnalysisDB, GF.Mysql.Dbname, RefundRecord::TableName()},
            {&AnalysisDB, GF.Mysql.Dbname, Contract::TableName()},
            {&AnalysisDB, GF.Mysql.Dbname, WeixinPay::TableName()},
            {&AnalysisDB, GF.Mysql.Dbname, AliPay::TableName()},
            {&VelmorSubjectDB, GF.Mysql.Dbname3, DwdFUserbaseBaseinfo::TableName()},
            {&VelmorSubjectDB, GF.Mysql.Dbname3, DwdFUserbaseIdMapping::TableName()},
        } {}

  void empty() {
    for (const SampleTable& table : tables_) {
      Result<int64_t> done = table.db->exec("TRUNCATE TABLE " + quoteIdentifier(table.name));
      if (!done.ok()) fail("cannot empty " + where(table) + ": " + done.error());
    }
  }

  void fill(const LoadOptions& options) {
    SampleGenerator generator(options.seed);
    SampleRows rows;
    while (generator.ordersMade() < options.orders) {
      rows.clear();
      generator.generate(std::min(kOrdersPerChunk, options.orders - generator.ordersMade()), rows);
      Write(rows.orders);
      Write(rows.saleRecords);
      Write(rows.returns);
      Write(rows.refunds);
      Write(rows.contracts);
      Write(rows.weixinPays);
      Write(rows.aliPays);
      Write(rows.users);
      Write(rows.idMappings);
    }
  }

  void report() const {
    for (const SampleTable& table : tables_) {
      std::printf("%-45s %10lld rows\n", where(table).c_str(), static_cast<long long>(table.rows));
    }
    std::fflush(stdout);
  }

 private:
  static std::string where(const SampleTable& table) { return table.database + "." + table.name; }

  template <class Record>
  void Write(const std::vector<Record>& records) {
    SampleTable* table = nullptr;
    for (SampleTable& candidate : tables_) {
      if (candidate.name == Record::TableName()) table = &candidate;
    }
    const std::span<const Record> all(records);
    for (size_t at = 0; at < all.size(); at += kRowsPerInsert) {
      const auto batch = all.subspan(at, std::min(kRowsPerInsert, all.size() - at));
      Result<int64_t> done = table->db->insert<Record>(table->name, batch);
      if (!done.ok()) fail("cannot insert into " + where(*table) + ": " + done.error());
      table->rows += static_cast<int64_t>(batch.size());
    }
  }

  std::vector<SampleTable> tables_;
};

int runLoader(int argc, char** argv) {
  const LoadOptions options = parseOptions(argc, argv);
  startConfig();
  InitLog();
  InitMysql();
  const struct {
    const MysqlDB& db;
    const std::string& name;
  } handles[] = {{AnalysisDB, GF.Mysql.Dbname},
                 {VelmorDB, GF.Mysql.Dbname2},
                 {VelmorSubjectDB, GF.Mysql.Dbname3}};
  for (const auto& handle : handles) {
    if (!handle.db.isOpen()) {
      fail("cannot open MySQL database \"" + handle.name + "\": " + handle.db.openError());
    }
  }
  if (GF.Mysql.Dbname3 != "Velmor_subjectdb") {
    std::fprintf(stderr,
                 "ao_load_sample: note: the users go into \"%s\", but the job looks up the "
                 "registration time of enterprise users in Velmor_subjectdb\n",
                 GF.Mysql.Dbname3.c_str());
  }
  Loader loader;
  loader.empty();
  loader.fill(options);
  std::printf("sample of %lld orders (seed %llu):\n", static_cast<long long>(options.orders),
              static_cast<unsigned long long>(options.seed));
  loader.report();
  return 0;
}

}  // namespace
}  // namespace ao

int main(int argc, char** argv) { return ao::runLoader(argc, argv); }
