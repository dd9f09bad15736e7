#pragma once
// Mapping of the object reader's errors to the analyser's error.
#include "object/document.h"
#include "pagesift/analyser.h"

namespace pagesift {

PdfError pdf_error_from_reader(object::ReaderError error);

// The errors that mean "encrypted": wrong password, failed decryption, an
// unknown security handler, an already-encrypted document, and an
// unimplemented feature whose message mentions encryption.
bool is_encryption_error(const object::ReaderError& error);

}  // namespace pagesift
