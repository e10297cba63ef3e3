#pragma once
// The shortcuts of the min/max search (the outgoing arm of one extremum taken as the incoming arm of the
// next, the sort of the extrema on keys carried beside their order) can be switched off, so that the
// search can be run the way it walks every arm afresh and sorts through the records.
namespace quindle::contours {

// On by default; returns the previous setting. For the tests that compare both ways.
bool setMinMaxShortcuts(bool enabled);

} // namespace quindle::contours
