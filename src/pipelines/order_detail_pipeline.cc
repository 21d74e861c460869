#include "pipelines/order_detail_pipeline.h"

#include <memory>

#include "db/init_mysql.h"
#include "pipelines/order_detail.h"
#include "rules/order_filter.h"
#include "run/run_state.h"

namespace ao {

ScanSpec<DataexportOrder> orderScanSpec() {
  ScanSpec<DataexportOrder> spec;
  spec.source = ScanSource{
      .db = &AnalysisDB,
      .table = DataexportOrder::TableName(),
      .where = "autoUpdate < ?",
      .params = {endTime},
  };
  ScanTexts& texts = spec.texts;
  texts.message = "dealAllDataAccountOrder";
  texts.countKey = "总数是";
  texts.pageMessage = "dealAllDataAccountOrder ";
  texts.pageKey = "current page";
  texts.endMessage = "dealAllDataAccountOrder 迭代结束";
  texts.endKey = "数据总量";
  texts.rowFailure = "dealAllDataAccountOrder,ScanRows err ";
  texts.pageFailure = "dealAllDataAccountOrder, Rows Error";
  texts.panicMessage = "dealAllDataAccountOrder2 Panic recovered";
  texts.closing = "dealAllDataAccountOrder2 over";
  return spec;
}

void dealAllDataAccountOrder2() {
  // This run's queue, whatever a later run does to the global.
  const std::shared_ptr<BoundedQueue<DwdFAccountOrder>> queue = accountOrderPool;
  const CloseOnExit<DwdFAccountOrder> closeQueue(*queue);
  const OrderDetailLookups lookups = OrderDetailLookups::database();
  const ScanSpec<DataexportOrder> spec = orderScanSpec();

  pagedScanConcurrent(spec, [&](DataexportOrder& order) {
    const OrderFilter filter =
        parseOrderFilter(order.Filter, "dealAllDataAccountOrder, filter.json.Unmarshal");
    if (order.OrderCode.empty()) return;
    queue->push(orderDetailOf(order, filter, lookups));
  });
}

}  // namespace ao
