#include "instruction_printer.h"

#include <span>
#include <string_view>

#include "semantic/model.h"

namespace {

std::string index_list(std::span<const int> list, char open, char close) {
  std::string text(1, open);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(list[i]);
  }
  return text + close;
}

std::string type_text(const TYPE_REF& ref) {
  bool has_type =
      ref.category == REF_TYPE || ref.category == REF_VARIABLE || ref.category == REF_VALUE;
  if (!has_type || !ref.type()) return "";
  std::string text = name_text(ref.type()->name);
  for (int i = 0; i < ref.rank; ++i) text += "[]";
  if (ref.by_reference) text += "&";
  return text;
}

}  // namespace

std::string print_instruction(const INSTRUCTION& instruction, int index, PRINT_OPTIONS options) {
  std::string text = std::to_string(index) + " ";
  std::string_view opcode = opcode_name(instruction.opcode);
  if (opcode.empty())
    text += "?" + std::to_string(instruction.opcode);
  else
    text += opcode.substr(3);
  if (!instruction.operands.empty()) text += " " + index_list(instruction.operands, '[', ']');
  if (instruction.name != EMPTY_NAME && instruction.name != NO_NAME)
    text += " " + name_text(instruction.name);
  std::string type = type_text(instruction.descriptor);
  if (!type.empty()) text += " :" + type;
  if (instruction.method) text += " ->" + name_text(instruction.method->name);
  if (!instruction.second.empty()) text += " " + index_list(instruction.second, '{', '}');
  if (instruction.used) text += " used";
  if (options.lines) text += " @" + std::to_string(instruction.line);
  return text;
}

std::string print_code(const CODE& code, PRINT_OPTIONS options) {
  std::string text;
  for (size_t i = 0; i < code.size(); ++i)
    text += print_instruction(code[i], static_cast<int>(i), options) + "\n";
  return text;
}
