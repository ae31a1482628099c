#pragma once
// The container's argument check and its error for a disposed provider.

namespace Norq {

class ThrowHelper {
public:
    // Argument-null error without a parameter name when `argument` is empty.
    template <class P>
    static void ThrowIfNull(const P& argument) {
        if (!argument) ThrowArgumentNull();
    }
    // The container reports a disposed provider or scope as a null reference.
    [[noreturn]] static void ThrowObjectDisposedException();

private:
    [[noreturn]] static void ThrowArgumentNull();
};

}  // namespace Norq
