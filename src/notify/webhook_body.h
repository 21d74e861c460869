#pragma once
// The chat-robot text message that announces a run's start and end.

#include <string>
#include <string_view>

namespace ao {

// What the runs announce.
inline constexpr std::string_view kCkStartContent = "开始清空 Clickhouse 订单回款相关数据";
inline constexpr std::string_view kCkEndContent = "Clickhouse 订单回款数据处理完毕";
inline constexpr std::string_view kMysqlStartContent = "开始清零订单回款数据";
inline constexpr std::string_view kMysqlEndContent = "订单回款数据处理完毕";

// The message body with its fixed layout (tabs, line feeds, no final line feed) that the
// chat robot's users are used to: 94 bytes around the content. The content is escaped as
// a JSON string, which leaves the four texts above as they are.
std::string webhookBody(std::string_view content);

}  // namespace ao
