#pragma once

#include "script/runtime/CodeModule.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Turns a small text of opcode names and operands into a module's code, for tests and benchmarks.
//
//   source main.c 0x050E0709 0    source-file entry: path, stamp, relative
//   func add a b +ret             function record (flags +ret +export +extern +variadic);
//                                 emits its SP_STORE_LEVEL with the parameter count
//   loop:                         label
//   LDS -2                        operand word (decimal, hex or negative)
//   LDI_F 1.5 / LDI_D 2.5         float and double constants (a 0x operand gives raw bits)
//   BRZ_ER @done                  jump distance to a label (or a number)
//   CALL add                      call of a function of the text (call site recorded)
//   REFERENCE const "text"        reference by kind (name or number) and name, rest of the line
//   ADD drop=1                    fields: drop=N argc=N dims=N init const pos=FILE:LINE
//   end                           closes the function (its code length)
//
// Everything after ';' is a comment.
class CScriptAssembler
{
public:
  explicit CScriptAssembler(CCodeModule& module);

  // Appends the text's code; false with error() at the first bad line.
  bool assemble(const std::string& text);
  const std::string& error() const { return m_sError; }

  // Appends one instruction; the index of the new instruction.
  int emit(std::int32_t opcode, std::uint64_t arg = 0, std::int32_t pos = 0);

private:
  struct SFixup
  {
    int instruction;
    std::string name;
    int line;
  };

  bool line(const std::string& text, int number);
  bool instruction(const std::string& op, std::vector<std::string>& words, const std::string& rest,
                   int number);
  bool fail(int number, const std::string& why);
  bool finish();

  CCodeModule& m_Module;
  std::map<std::string, int> m_Labels;
  std::vector<SFixup> m_JumpFixups;
  std::vector<SFixup> m_CallFixups;
  std::string m_sFunction;
  std::string m_sError;
};

// Assembles a whole text into the module; on failure the error text is returned in error.
bool assembleModule(CCodeModule& module, const std::string& text, std::string* error = nullptr);

// Compares two modules field by field; the first difference goes to diff.
bool modulesEqual(const CCodeModule& a, const CCodeModule& b, std::string* diff = nullptr);
