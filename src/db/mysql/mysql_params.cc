/*
 * Expands a statement's "?" placeholders into text plus an ordered list of bound values, and
 * writes such a pair back as readable text for the log. Both directions use the same scanner, so
 * they agree on which "?" counts. The values are matched to placeholders purely by position:
 * bindParams pushes them in text order and renderStatement takes them in that order. The two
 * quoting functions build literal and identifier text from raw bytes.
 */
#include "db/mysql/mysql_params.h"

#include <cstdio>
#include <type_traits>

#include "db/mysql/mysql_time.h"

namespace ao {
namespace {

// Calls onPlaceholder(position) for every "?" of the text outside quoted literals and
// quoted identifiers, and onText(from, to) for the text between them.
template <class OnText, class OnPlaceholder>
void scanPlaceholders(std::string_view sql, OnText&& onText, OnPlaceholder&& onPlaceholder) {
  size_t textStart = 0;
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // Skip to the closing quote; a doubled quote stays inside, and in '..' and ".." a
      // backslash escapes the next byte.
      ++i;
      while (i < sql.size()) {
        if (c != '`' && sql[i] == '\\') {
          // This may step past the end when the text ends in a backslash; both loops test with "<"
          // and the last onText uses sql.size(), so nothing is read there.
          i += 2;
        } else if (sql[i] == c) {
          // In 'it''s ?' the doubled quote is stepped over as a pair, so the "?" is still inside
          // the literal and is not reported.
          if (i + 1 < sql.size() && sql[i + 1] == c) {
            i += 2;
          } else {
            ++i;
            break;
          }
        } else {
          ++i;
        }
      }
      // textStart stays put, so the quoted part goes out unchanged with the text around it.
      continue;
    }
    if (c == '?') {
      onText(textStart, i);
      onPlaceholder(i);
      textStart = i + 1;
    }
    ++i;
  }
  onText(textStart, sql.size());
}

// Spelled out rather than visited: GCC 12 warns falsely on converting variant visits.
template <class Variant>
BoundValue toBound(const Variant& param) {
  if (const auto* i = std::get_if<int64_t>(&param))
    return BoundValue(std::in_place_type<int64_t>, *i);
  if (const auto* s = std::get_if<std::string>(&param)) {
    return BoundValue(std::in_place_type<std::string>, *s);
  }
  if (const auto* t = std::get_if<Instant>(&param))
    return BoundValue(std::in_place_type<Instant>, *t);
  // Null ends here, and so would a ParamList, which is why bindParams expands lists before it
  // calls this.
  return BoundValue(nullptr);
}

void appendLiteral(std::string& out, const BoundValue& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out += "NULL";
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += quoteLiteral(v);
        } else if constexpr (std::is_same_v<T, Instant>) {
          out += '\'';
          out += formatWallClock(localWallClockOf(v));
          out += '\'';
        } else {
          // Only the signed and unsigned integers are left for this branch.
          out += std::to_string(v);
        }
      },
      value);
}

// Length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one.
size_t utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    // ASCII, stray continuation bytes, the leads C0 and C1 (always overlong) and F5 and up.
    return 0;
  }
  // Checked before the continuation bytes are read, as a text may be cut in mid-sequence.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = byte(i + 1);
  // The second byte alone decides these: ED A0 80 would be the surrogate U+D800, and F4 90 80 80
  // would be U+110000.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;  // overlong, surrogate or beyond U+10FFFF
  }
  return length;
}

}  // namespace

Result<BoundStatement> bindParams(std::string_view sql, const Params& params) {
  BoundStatement out;
  out.sql.reserve(sql.size() + 16);
  size_t next = 0;
  bool tooFew = false;
  scanPlaceholders(
      sql, [&](size_t from, size_t to) { out.sql.append(sql.substr(from, to - from)); },
      [&](size_t) {
        if (next >= params.size()) {
          // The scan cannot be stopped from here, so the shortage is noted and reported after it.
          tooFew = true;
          out.sql += '?';
          return;
        }
        const Param& param = params[next++];
        if (const auto* list = std::get_if<ParamList>(&param)) {
          if (list->empty()) {
            // No "?" is written and no value pushed, so the later placeholders still line up with
            // their values.
            out.sql += "(NULL)";
            return;
          }
          out.sql += '(';
          // Three elements give "(?,?,?)" and three values. Elements are scalars, so lists never
          // nest.
          for (size_t k = 0; k < list->size(); ++k) {
            out.sql += k == 0 ? "?" : ",?";
            out.values.push_back(toBound((*list)[k]));
          }
          out.sql += ')';
          return;
        }
        out.sql += '?';
        out.values.push_back(toBound(param));
      });
  // A list counts as one value here, however many placeholders it became. Values left over are an
  // error just like missing ones.
  if (tooFew || next != params.size()) {
    return Error{ErrorKind::kFailed, "statement has " + std::string(tooFew ? "more" : "fewer") +
                                         " placeholders than the " + std::to_string(params.size()) +
                                         " values given"};
  }
  return out;
}

std::string renderStatement(const BoundStatement& statement) {
  std::string out;
  out.reserve(statement.sql.size() + 16 * statement.values.size());
  const std::string_view sql = statement.sql;
  size_t next = 0;
  scanPlaceholders(
      sql,
      [&](size_t from, size_t to) {
        // Together with the escapes of quoteLiteral this keeps the rendered statement on one line.
        for (char c : sql.substr(from, to - from)) out += (c == '\n' || c == '\r') ? ' ' : c;
      },
      [&](size_t) {
        if (next < statement.values.size()) {
          appendLiteral(out, statement.values[next++]);
        } else {
          // Reached only for a statement whose values are fewer than its placeholders, which
          // bindParams does not return.
          out += '?';
        }
      });
  return out;
}

std::string quoteLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  // The step is left to the body, because a valid multi-byte character advances by its whole
  // length and anything else by one byte.
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = utf8SequenceLength(text, i);
      if (length > 0) {
        out.append(text.substr(i, length));
        i += length;
        continue;
      }
    }
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Bytes from 0x80 up get here only when they start no valid UTF-8 sequence: a lone E9 is
        // written as \xE9, while a well-formed character was copied above.
        if (c < 0x20 || c == 0x7F || c >= 0x80) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '\'';
  return out;
}

std::string quoteIdentifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '`';
  for (char c : name) {
    if (c == '.') {
      // Each dot closes one quoted part and opens the next, so db.table becomes `db`.`table` and a
      // name that itself contains a dot cannot be expressed.
      out += "`.`";
    } else if (c == '`') {
      out += "``";
    } else {
      out += c;
    }
  }
  out += '`';
  return out;
}

}  // namespace ao
