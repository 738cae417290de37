/*
 * Reports syntax errors at the scanner's current token, filling the message variables from it and
 * keeping the count that the parse result returns.
 */
#include "frontend/parse_driver.h"

#include "frontend/scanner.h"

SIMPLE_ERROR_POLICY::SIMPLE_ERROR_POLICY(const SCANNER& scanner, std::ostream& out,
                                         const std::string& info, DIAGNOSTIC_SINK* sink)
    : scanner_(scanner) {
  diagnostics_.set_stream(&out);
  diagnostics_.set_sink(sink);
  diagnostics_.set("info", info);
}

void SIMPLE_ERROR_POLICY::report(int diagnostic_index) {
  diagnostics_.set("err", diagnostic_identifier(diagnostic_index));
  // At the end of input text() is only the placeholder "<EOF>", so a separate template words it.
  if (scanner_.kind() == SCANNER::END_OF_INPUT) {
    diagnostics_.set("token", diagnostic_template(DIAG_TOKEN_INFO_EOF));
  } else {
    DIAG_VARIABLES text{{"token", scanner_.text()}};
    diagnostics_.set("token", substitute(diagnostic_template(DIAG_TOKEN_INFO), text));
  }
  // The offset is that of the token's first byte.
  diagnostics_.report(diagnostic_index, scanner_.line() + 1,
                      static_cast<long>(scanner_.token_offset()));
  ++syntax_errors_;
}
