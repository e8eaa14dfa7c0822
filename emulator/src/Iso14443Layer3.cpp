// The ISO/IEC 14443-3 type A states of the emulated card: a card without
// field is silent; REQA wakes an IDLE card, WUPA also a HALTed one; SELECT
// makes a READY card ACTIVE; HLTA sends it to HALT. A READY or ACTIVE card
// takes neither REQA nor WUPA: it stays silent and falls back to IDLE, or
// to HALT when it was woken from HALT, and so loses its authentication. A
// card in ISO/IEC 14443-4 block transport ignores both and keeps its
// session. Any other frame a READY or ACTIVE card does not take sends it
// back the same way.

#include <fpcard/emulator/Card.h>

namespace fpcard::emulator {

void MifareClassicCard::FieldChanged(bool on) {
    if (on && state_ == TypeAState::PowerOff) state_ = TypeAState::Idle;
    if (!on) state_ = TypeAState::PowerOff;
    wokenFromHalt_ = false;
    session_ = {};
    ResetLayer4();
}

std::optional<std::array<std::uint8_t, 2>> MifareClassicCard::Request(bool wakeUp) {
    switch (state_) {
    case TypeAState::PowerOff:
    case TypeAState::Protocol:
        return std::nullopt;
    case TypeAState::Ready:
    case TypeAState::Active:
        FallBack();
        return std::nullopt;
    case TypeAState::Halt:
        if (!wakeUp) return std::nullopt;
        wokenFromHalt_ = true;
        break;
    case TypeAState::Idle:
        wokenFromHalt_ = false;
        break;
    }
    state_ = TypeAState::Ready;
    session_ = {};
    return Atqa();
}

std::optional<std::vector<std::uint8_t>> MifareClassicCard::Select() {
    if (state_ != TypeAState::Ready) {
        FallBack();
        return std::nullopt;
    }
    state_ = TypeAState::Active;
    std::vector<std::uint8_t> answer(uid_.begin(), uid_.end());
    answer.push_back(Sak());
    return answer;
}

bool MifareClassicCard::Halt() {
    if (state_ != TypeAState::Active && state_ != TypeAState::Protocol) {
        FallBack();
        return false;
    }
    state_ = TypeAState::Halt;
    session_ = {};
    ResetLayer4();
    return true;
}

bool MifareClassicCard::Activate() {
    if (state_ == TypeAState::Active || state_ == TypeAState::Protocol) return true;
    if (state_ == TypeAState::Ready) return Select().has_value();
    return Request(true) && Select();
}

void MifareClassicCard::FallBack() {
    if (state_ != TypeAState::Ready && state_ != TypeAState::Active) return;
    state_ = wokenFromHalt_ ? TypeAState::Halt : TypeAState::Idle;
    session_ = {};
}

}  // namespace fpcard::emulator
