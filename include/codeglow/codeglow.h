#pragma once

// The CODEGLOW highlighter: Pascal and Delphi source lines in, HTML out.
//
//   codeglow::HighlightState state;          // one per file, carried from line to line
//   std::string html;
//   for (std::string_view line : lines) {    // lines without their line ends
//       codeglow::ConvertLine(line, state, html);
//       html += "\r\n";
//   }
//
// Keywords come out bold, comments navy italics, strings blue and asm blocks green, with
// <, > and & as character references. AppendEscaped writes other text (a title, a file
// name) with the same references.

#include "codeglow/ascii_case.h"
#include "codeglow/char_references.h"
#include "codeglow/highlight_state.h"
#include "codeglow/line_converter.h"
#include "codeglow/markup.h"
