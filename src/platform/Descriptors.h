#pragma once
// Room for a run's open files: at a low limit of open files (ulimit -n) a run is refused at its start in
// plain words, rather than failing part-way at whichever file it opens first.
namespace orvalen {

// The files a run holds open at once: its lock, the data file or a result file, the staging folder and
// a file it syncs.
constexpr int kDescriptorsARunNeeds = 4;

// How many more files the process may open now, counted up to `enough`.
int FreeDescriptors(int enough);

}  // namespace orvalen
