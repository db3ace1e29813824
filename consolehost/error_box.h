#ifndef GEOSHIFT_CONSOLEHOST_ERROR_BOX_H_
#define GEOSHIFT_CONSOLEHOST_ERROR_BOX_H_

#include <string>
#include <string_view>

namespace geoshift {

// A message box when there is no console window to own one: the caption and the text go
// to standard error as one line, in the locale's character set (each character it cannot
// hold as '?'). Nothing waits for it.
void ShowBoxWithoutConsole(std::string_view caption, std::string_view cp932Text);

// How a console host's box reads on standard error: "caption: text", the box's line ends
// (CR LF, a lone CR) as line feeds, ending with one. Still code page 932.
std::string BoxAsLines(std::string_view caption, std::string_view cp932Text);

}  // namespace geoshift

#endif  // GEOSHIFT_CONSOLEHOST_ERROR_BOX_H_
