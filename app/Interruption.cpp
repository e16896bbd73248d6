#include "app/Interruption.h"

#include <csignal>

namespace {

// A signal handler can reach nothing but a flag like this one, so it lives
// outside the object; one run at a time catches the signals.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int) { interrupted = 1; }

}  // namespace

Interruption::Interruption(bool active) {
    interrupted = 0;
    if (!active) return;
    struct sigaction caught {};
    caught.sa_handler = noteInterrupt;
    caught.sa_flags = SA_RESTART;  // the encoder's writes carry on
    sigemptyset(&caught.sa_mask);
    for (int i = 0; i < signalCount; ++i) {
        if (::sigaction(caughtSignals[i], nullptr, &previous_[i]) != 0 ||
            previous_[i].sa_handler == SIG_IGN) {
            continue;
        }
        caught_[i] = ::sigaction(caughtSignals[i], &caught, nullptr) == 0;
    }
}

Interruption::~Interruption() {
    for (int i = 0; i < signalCount; ++i) {
        if (caught_[i]) ::sigaction(caughtSignals[i], &previous_[i], nullptr);
    }
}

bool Interruption::requested() const { return interrupted != 0; }
