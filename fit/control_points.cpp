#include "fit/control_points.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "host/file_system.h"

namespace geoshift {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kComment = '#';
constexpr size_t kFieldsPerPoint = 4;
constexpr size_t kReadChunk = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One line's fields: parted by blanks and tabs, or by one comma with blanks around it or
// not. Nothing when two commas stand together, or a comma starts or ends the line: a field
// is missing there.
std::optional<std::vector<std::string_view>> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  bool commaPending = false;  // a comma was the last separator, and a field must follow
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    if (line[i] == ',') {
      if (commaPending || fields.empty()) return std::nullopt;
      commaPending = true;
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i]) && line[i] != ',') ++i;
    fields.push_back(line.substr(start, i - start));
    commaPending = false;
  }
  if (commaPending) return std::nullopt;
  return fields;
}

// A plain decimal, all of the field: strtod's reading in the C locale (from_chars is that,
// correctly rounded and free of the locale), with an optional "+" as strtod takes it. No
// infinity, no NaN: a control point is a place.
std::optional<double> PlainDecimal(std::string_view field) {
  if (!field.empty() && field[0] == '+') {
    field.remove_prefix(1);
    if (field.empty() || field[0] == '+' || field[0] == '-') return std::nullopt;
  }
  double value = 0;
  const char* const end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string_view WithoutComment(std::string_view line) {
  const size_t comment = line.find(kComment);
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  return line;
}

bool NoFieldIsANumber(const std::vector<std::string_view>& fields) {
  for (std::string_view field : fields) {
    if (PlainDecimal(field)) return false;
  }
  return true;
}

// The next line of the text, without its end (CR LF, CR or LF); text is left after it.
std::string_view NextLine(std::string_view& text) {
  const size_t end = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    const size_t after =
        text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
    text.remove_prefix(after);
  }
  return line;
}

}  // namespace

// See docs/behaviour.md, "Control points are read as plain decimals".
ControlPointsReading ReadControlPoints(std::string_view text) {
  ControlPointsReading reading;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  bool firstContent = true;
  for (size_t number = 1; !text.empty(); ++number) {
    const std::string_view line = WithoutComment(NextLine(text));
    if (line.empty()) continue;
    const std::optional<std::vector<std::string_view>> fields = Fields(line);
    const bool header = firstContent && fields && NoFieldIsANumber(*fields);
    firstContent = false;
    if (header) continue;
    std::array<double, kFieldsPerPoint> values{};
    bool numbers = fields && fields->size() == kFieldsPerPoint;
    for (size_t i = 0; numbers && i < kFieldsPerPoint; ++i) {
      const std::optional<double> value = PlainDecimal((*fields)[i]);
      numbers = value.has_value();
      if (value) values[i] = *value;
    }
    if (!numbers) {
      reading.problem = {number, "not four numbers x y x' y'", std::string(line)};
      reading.points.clear();
      return reading;
    }
    reading.points.push_back({values[0], values[1], values[2], values[3], number});
  }
  return reading;
}

ControlPointsFile ReadControlPointsFile(const std::string& hostName) {
  ControlPointsFile file;
  FileSystem& files = TheFileSystem();
  FileHandle handle;
  int error = files.OpenForReading(hostName, handle);
  if (error == EISDIR) {
    file.problem = "a folder, not a file of control points";
    return file;
  }
  if (error != 0) {
    file.problem = std::strerror(error);
    return file;
  }
  bool regular = false;
  error = files.OpenFileIsRegular(handle, regular);
  if (error == 0 && !regular) {
    files.Close(handle);
    file.problem = "not a regular file (a device, a pipe or a socket)";
    return file;
  }
  char buffer[kReadChunk];
  size_t got = 0;
  while (error == 0) {
    error = files.Read(handle, buffer, sizeof buffer, got);
    file.bytes.append(buffer, got);
    if (got == 0) break;
  }
  files.Close(handle);
  if (error != 0) {
    file.bytes.clear();
    file.problem = std::strerror(error);
  }
  return file;
}

}  // namespace geoshift
