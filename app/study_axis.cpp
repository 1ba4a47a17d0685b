#include "app/study_axis.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/text.h"

namespace {

// The number that the whole of `text` is; none for anything else.
std::optional<double> WholeNumber(std::string_view text) {
  // from_chars accepts a leading minus but not a plus, so one plus is dropped first.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing `end` refuses leftovers, as in "1 ", and isfinite refuses "inf" and "nan", which
  // from_chars reads as numbers.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// `value` with kStudyValueDigits significant digits.
double Rounded(double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                     std::chars_format::general, kStudyValueDigits);
  double rounded = value;
  std::from_chars(buffer, written.ptr, rounded);
  return rounded;
}

// Gives one part more than there are separators, so an empty text gives one empty part. In "1::2"
// the middle part is empty, and WholeNumber refuses it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "weight, body.nose, ..." with `last` before the last name.
std::string AttributeList(std::string_view last) {
  const std::vector<std::string> names = CarAttributeNames();
  const std::vector<std::string_view> views(names.begin(), names.end());
  return WordList(views, last);
}

// The elements whose numbers a "front." or "rear." prefix narrows, each
// name followed by `after`: "axle., wheel., geo. and friction.".
std::string PerPairList(std::string_view after) {
  std::vector<std::string> elements;
  for (const std::string_view element : PerPairElements()) {
    elements.push_back(std::string(element) + std::string(after));
  }
  const std::vector<std::string_view> views(elements.begin(), elements.end());
  return WordList(views, "and");
}

std::string AcceptedAttributes() {
  std::string list;
  for (const std::string& name : CarAttributeNames()) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list + " (the " + PerPairList(".") +
         " ones with front. or rear. before them for one pair)";
}

// `text` broken at its spaces into lines of at most `width` characters,
// each beginning with `indent` spaces.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t width) {
  std::string lines;
  std::size_t used = 0;
  for (const std::string_view word : Split(text, ' ')) {
    if (used > 0 && used + 1 + word.size() > width) {
      lines += '\n';
      used = 0;
    }
    if (used == 0) {
      lines.append(indent, ' ');
      used = indent;
    } else {
      lines += ' ';
      ++used;
    }
    lines += word;
    used += word.size();
  }
  return lines + '\n';
}

}  // namespace

std::optional<StudyAxis> ParseStudyAxis(std::string_view text, std::string& error) {
  // Built by appending: g++ 12 takes a text added before a temporary for
  // an overlapping copy and warns.
  std::string shown = "\"";
  shown += Printable(text);
  shown += '"';
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = shown + " is not ATTRIBUTE=FROM:TO:STEP, as in body.CMx=0.5:3:0.25";
    return std::nullopt;
  }
  const std::string_view name = text.substr(0, equals);
  const std::optional<CarAttribute> attribute = ParseCarAttribute(name);
  if (!attribute) {
    error = "unknown attribute \"" + Printable(name) + "\" in " + shown + "; one of " +
            AcceptedAttributes();
    return std::nullopt;
  }
  const std::vector<std::string_view> parts = Split(text.substr(equals + 1), ':');
  std::vector<double> numbers;
  for (const std::string_view part : parts) {
    if (const std::optional<double> number = WholeNumber(part)) numbers.push_back(*number);
  }
  if (parts.size() != 3 || numbers.size() != 3) {
    error = "the range of " + shown + " is not FROM:TO:STEP with three finite numbers";
    return std::nullopt;
  }
  const double from = numbers[0];
  const double to = numbers[1];
  const double step = numbers[2];
  if (!(step > 0)) {
    error = "the step of " + shown + " is " + ReadableStr(step) + "; it must be more than 0";
    return std::nullopt;
  }
  // The values go by their index, FROM + i * STEP, so that no sum of steps
  // can stall at a magnitude where adding a step changes nothing.
  const double count = std::floor((to - from) / step + kStudyStepSlack) + 1;
  if (!(count >= 1)) {
    error = "the range of " + shown + " has no values: FROM is more than TO";
    return std::nullopt;
  }
  if (!(count <= static_cast<double>(kMaxStudyValues))) {
    error = "the range of " + shown + " has more than " +
            IntToStr(static_cast<long long>(kMaxStudyValues)) + " values";
    return std::nullopt;
  }
  const auto values = static_cast<std::size_t>(count);
  StudyAxis axis{*attribute, {}};
  axis.values.reserve(values);
  // Each value must differ from the next one up, the one after the last
  // included: a step that the kept digits of its values cannot show would
  // race the same car again and again.
  double next = Rounded(from);
  for (std::size_t i = 0; i < values; ++i) {
    const double value = next;
    next = Rounded(from + static_cast<double>(i + 1) * step);
    if (!(next > value)) {
      error = "the step of " + shown + " does not change values of about " + ReadableStr(value) +
              " (a value keeps " + IntToStr(kStudyValueDigits) + " significant digits)";
      return std::nullopt;
    }
    axis.values.push_back(value);
  }
  return axis;
}

std::string VaryHelpLines(std::size_t width) {
  const std::string text =
      "race a copy of each car for every value FROM, FROM+STEP, ... up to TO, with ATTRIBUTE "
      "changed; given again, every combination of the values. ATTRIBUTE is " +
      AttributeList("or") + "; the " + PerPairList("") +
      " ones change both pairs, or one with \"front.\" or \"rear.\" before them "
      "(front.axle.friction)";
  std::string lines = Wrapped(text, 0, width);
  lines.pop_back();  // the help puts the line end
  return lines;
}
