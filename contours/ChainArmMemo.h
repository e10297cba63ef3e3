#pragma once
// The arm memo of the min/max search (the outgoing arm of one extremum taken as the incoming arm of the
// next) can be switched off, so that the search can be run the way it walks every arm afresh.
namespace quindle::contours {

// On by default; returns the previous setting. For the tests that compare both ways.
bool setArmMemoEnabled(bool enabled);

} // namespace quindle::contours
