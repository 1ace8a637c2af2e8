//===- ParameterReader.h - Parameters from text and JSON --------*- C++ -*-===//

#ifndef TESSARK_LIB_EVALUATOR_PARAMETERREADER_H
#define TESSARK_LIB_EVALUATOR_PARAMETERREADER_H

#include "ParameterBuilderImpl.h"

namespace tessark::om::evaluator {

/// Reads values in the text notation and in JSON and builds them through
/// the typed builders of a `ParameterBuilder`.
class ParameterReader {
public:
  ParameterReader(ParameterBuilder &builder, detail::ParameterBuilderImpl &impl,
                  llvm::StringRef text, llvm::StringRef filename = "")
      : builder(builder), impl(impl), text(text), filename(filename) {}

  /// A value of `type` in its text notation.
  ValueNode *readText(const ValueType &type);
  /// A JSON value of `type`.
  ValueNode *readJSON(const ValueType &type);
  /// The parameters of a JSON object, by name.
  mlir::LogicalResult readParams();

private:
  static constexpr unsigned kMaxDepth = 256;

  // Text.
  ValueNode *integerText(const ValueType &type, llvm::StringRef spelling);
  ValueNode *basePathText(const ValueType &type, llvm::StringRef spelling);
  ValueNode *pathText(const ValueType &type, llvm::StringRef spelling);
  ValueNode *pathParts(const ValueType &type, llvm::StringRef keyword,
                       llvm::StringRef spelling);
  ValueNode *referenceText(const ValueType &type, llvm::StringRef spelling);

  // JSON values.
  ValueNode *value(const ValueType &type, unsigned depth);
  /// A value of `type` cannot be the JSON value starting with `c`.
  ValueNode *mismatch(const ValueType &type, char c);
  ValueNode *array(const ValueType &type, unsigned depth);
  ValueNode *object(const ValueType &type);
  ValueNode *number(const ValueType &type);
  ValueNode *string(const ValueType &type);
  mlir::LogicalResult
  readMembers(llvm::function_ref<mlir::LogicalResult(llvm::StringRef key,
                                                     size_t keyPos)>
                  member);
  mlir::LogicalResult skip(unsigned depth);

  // JSON tokens.
  mlir::Location locAt(size_t offset);
  mlir::LogicalResult syntaxError(const llvm::Twine &message);
  void skipSpace();
  bool consume(llvm::StringRef token);
  bool atEnd() { return pos == text.size(); }
  mlir::LogicalResult readString(std::string &out);
  mlir::LogicalResult readEscape(std::string &out);
  mlir::LogicalResult readHex4(unsigned &value);
  mlir::LogicalResult readNumber(llvm::StringRef &spelling);

  ParameterBuilder &builder;
  detail::ParameterBuilderImpl &impl;
  llvm::StringRef text;
  llvm::StringRef filename;
  size_t pos = 0;
  /// Where the value being read starts.
  size_t valueStart = 0;
  /// Whether a syntax error was reported, after which nothing more is read.
  bool syntaxFailed = false;
  std::string scratch;
};

} // namespace tessark::om::evaluator

#endif // TESSARK_LIB_EVALUATOR_PARAMETERREADER_H
