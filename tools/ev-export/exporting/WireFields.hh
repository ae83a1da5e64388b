#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ev-export/exporting/WireFormat.hh"
#include "event-forms/FormError.hh"

namespace EvExport {

// A message, or a part of one, goes on the wire as its fields, each described
// once by a row of its table: its name, for the errors of a frame that cannot
// be read, and the member it is, whose type says how it is put and got (below).
// The same row writes the field and reads it back, so a new field is one row.
template <typename Part>
struct WireField {
  const char* name;
  void (*put)(WireWriter& out, const Part& part);
  bool (*get)(WireReader& in, Part& part);
};

// The table of a type sent as its fields, in the order they go: defined once
// for each such type, where its messages are encoded and decoded.
template <typename Part>
const std::vector<WireField<Part>>& WireFieldsOf();

namespace Wire {

// How each type of member goes: a whole number as eight bytes, refused when
// beyond what the member holds; a flag as the number 0 or 1; a text as its
// length and bytes; an optional value as a flag and, when there, the value; a
// list as its length and its items; a part that has a table, as its fields.
template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
void Put(WireWriter& out, Number value);
template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int> = 0>
bool Get(WireReader& in, Number& value);
void Put(WireWriter& out, const std::string& text);
bool Get(WireReader& in, std::string& text);
template <typename Value>
void Put(WireWriter& out, const std::optional<Value>& value);
template <typename Value>
bool Get(WireReader& in, std::optional<Value>& value);
template <typename Item>
void Put(WireWriter& out, const std::vector<Item>& items);
template <typename Item>
bool Get(WireReader& in, std::vector<Item>& items);
template <typename Part, std::enable_if_t<std::is_class_v<Part>, int> = 0>
void Put(WireWriter& out, const Part& part);
template <typename Part, std::enable_if_t<std::is_class_v<Part>, int> = 0>
bool Get(WireReader& in, Part& part);

template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int>>
void Put(WireWriter& out, Number value) {
  out.Int(static_cast<std::int64_t>(value));
}

template <typename Number, std::enable_if_t<std::is_integral_v<Number>, int>>
bool Get(WireReader& in, Number& value) {
  std::int64_t number = 0;
  if (!in.Int(number)) return false;
  if constexpr (std::is_same_v<Number, bool>) {
    if (number != 0 && number != 1) return in.Fail(std::to_string(number) + " is no flag (0 or 1)");
  } else if (number < 0 ? number < static_cast<std::int64_t>(std::numeric_limits<Number>::min())
                        : static_cast<std::uint64_t>(number) >
                              static_cast<std::uint64_t>(std::numeric_limits<Number>::max())) {
    return in.Fail(std::to_string(number) + " is beyond the numbers this field holds");
  }
  value = static_cast<Number>(number);
  return true;
}

inline void Put(WireWriter& out, const std::string& text) { out.Text(text); }

inline bool Get(WireReader& in, std::string& text) { return in.Text(text); }

// A failure of a form as its errno and its message.
inline void Put(WireWriter& out, const EventForms::FormError& failure) {
  Put(out, failure.error());
  out.Text(failure.what());
}

// Failures are made whole as they are read: a failure has no empty state to fill.
inline bool Get(WireReader& in, std::vector<EventForms::FormError>& failures) {
  std::int64_t count = 0;
  if (!in.Count(count)) return false;
  failures.clear();
  for (std::int64_t i = 0; i < count; ++i) {
    int error = 0;
    std::string message;
    // A failure keeps its message as a C string: a NUL in it would cut it short.
    if (!Get(in, error) || !in.Text(message) ||
        (message.find('\0') != std::string::npos && !in.Fail("a message with a NUL byte"))) {
      return in.Within("item " + std::to_string(i + 1) + " of " + std::to_string(count));
    }
    failures.emplace_back(message, error);
  }
  return true;
}

template <typename Value>
void Put(WireWriter& out, const std::optional<Value>& value) {
  Put(out, value.has_value());
  if (value) Put(out, *value);
}

template <typename Value>
bool Get(WireReader& in, std::optional<Value>& value) {
  bool present = false;
  if (!Get(in, present)) return false;
  if (!present) {
    value.reset();
    return true;
  }
  return Get(in, value.emplace());
}

template <typename Item>
void Put(WireWriter& out, const std::vector<Item>& items) {
  out.Int(static_cast<std::int64_t>(items.size()));
  for (const Item& item : items) Put(out, item);
}

template <typename Item>
bool Get(WireReader& in, std::vector<Item>& items) {
  std::int64_t count = 0;
  if (!in.Count(count)) return false;
  items.assign(static_cast<std::size_t>(count), Item());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!Get(in, items[i])) {
      return in.Within("item " + std::to_string(i + 1) + " of " + std::to_string(items.size()));
    }
  }
  return true;
}

template <typename Part, std::enable_if_t<std::is_class_v<Part>, int>>
void Put(WireWriter& out, const Part& part) {
  for (const WireField<Part>& field : WireFieldsOf<Part>()) field.put(out, part);
}

template <typename Part, std::enable_if_t<std::is_class_v<Part>, int>>
bool Get(WireReader& in, Part& part) {
  for (const WireField<Part>& field : WireFieldsOf<Part>()) {
    if (!field.get(in, part)) return in.Within(field.name);
  }
  return true;
}

template <typename Pointer>
struct MemberOf;
template <typename Part, typename Value>
struct MemberOf<Value Part::*> {
  using Whole = Part;
};

}  // namespace Wire

// The row of the field that is the member Member, named name:
// Field<&SpillOutcome::sequence>("sequence").
template <auto Member>
WireField<typename Wire::MemberOf<decltype(Member)>::Whole> Field(const char* name) {
  using Part = typename Wire::MemberOf<decltype(Member)>::Whole;
  return {name, [](WireWriter& out, const Part& part) { Wire::Put(out, part.*Member); },
          [](WireReader& in, Part& part) { return Wire::Get(in, part.*Member); }};
}

}  // namespace EvExport
