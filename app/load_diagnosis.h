#ifndef RACE_APP_LOAD_DIAGNOSIS_H_
#define RACE_APP_LOAD_DIAGNOSIS_H_

#include <string>

class ElementReader;

// Why a race file did not load, in one line for the user, in the form
// compilers use: "race: FILE:LINE:COLUMN: error: " where reading stopped,
// then the element being read, what stood there and what may stand there
// instead. `reader` is the reader the
// failed load used.
std::string DescribeLoadFailure(const ElementReader& reader, const std::string& fileName);

#endif  // RACE_APP_LOAD_DIAGNOSIS_H_
