/*
 * A run is one atomic flag: tryBegin() raises it and the ticket's finish() lowers it, then drops
 * the gate so that finishing again does nothing.
 */
#include "run/run_gate.h"

#include <utility>

namespace ao {

bool RunGate::tryBegin() {
  bool expected = false;
  return going_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

void RunGate::end() { going_.store(false, std::memory_order_release); }

bool RunGate::going() const { return going_.load(std::memory_order_acquire); }

RunTicket::RunTicket(std::shared_ptr<RunGate> gate) : gate_(std::move(gate)) {}

// The move leaves the other ticket's gate null, so its destructor ends nothing.
RunTicket::RunTicket(RunTicket&& other) noexcept : gate_(std::move(other.gate_)) {}

RunTicket& RunTicket::operator=(RunTicket&& other) noexcept {
  if (this != &other) {
    // Ends the run held so far, which would otherwise lose its ticket.
    finish();
    gate_ = std::move(other.gate_);
  }
  return *this;
}

RunTicket::~RunTicket() { finish(); }

void RunTicket::finish() {
  if (gate_) {
    gate_->end();
    gate_.reset();
  }
}

}  // namespace ao
