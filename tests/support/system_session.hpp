#pragma once
// The session a launcher under test keeps in the desktop's own credential store, which every
// launcher process of a test run shares.
#include "platform/credential_store.hpp"
#include "session_store/session_store.hpp"

namespace quorvane::test {

// Nobody signed in: what a test starts from, and leaves behind.
inline LsResult<void> forget_system_session() {
    return session_store::delete_session(*platform::open_system_credential_store());
}

}  // namespace quorvane::test
