/*
 * Turns an error case into the one sentence shown to the user. The constructor stores that
 * sentence, so what() can return a pointer that stays good while the error is unchanged.
 */
#include "framework/ostrel_framework.h"

namespace ostrel {

OstrelError::OstrelError(Case c, std::string text) : case_(c), text_(std::move(text)) {
  // Reads case_ and text_, which the initialiser list has already set.
  what_ = userMessage();
}

std::string OstrelError::userMessage() const {
  switch (case_) {
    case Case::conversion:
      return text_.empty() ? "The document could not be converted." : text_;
    case Case::unavailable:
      return "The document converter is not available in this build.";
    case Case::encrypted:
      return "This document is encrypted and cannot be previewed.";
    case Case::needsOCR:
      return "This document needs OCR before it can be previewed.";
    case Case::resourceLimit:
      return "This document exceeds the preview resource limit.";
    case Case::malformed:
      return "This document is malformed or unsupported.";
    case Case::sandboxRead:
      return "Ostrel could not read this document. Check its permissions.";
    case Case::unsupportedFormat:
      return "This file format is not supported.";
  }
  // Reached only if case_ holds a value outside the enum.
  return "The document could not be converted.";
}

}  // namespace ostrel
