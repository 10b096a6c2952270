#pragma once

#include <stdexcept>

namespace cipher {

/// Misuse of a hash object, such as Update or Final before Init.
class EHashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Failure of a cipher: a rejected key size, malformed base64 text.
class ECipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Misuse of a block cipher, such as a data operation before Init.
class EBlockCipherError : public ECipherError {
public:
    using ECipherError::ECipherError;
};

} // namespace cipher
