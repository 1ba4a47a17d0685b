#ifndef RACE_APP_LOAD_DIAGNOSIS_H_
#define RACE_APP_LOAD_DIAGNOSIS_H_

#include <string>

class ElementReader;

// Why a race file did not load, in one line for the user: the file's name,
// the line and column where reading stopped, the element being read, what
// stood there and what may stand there instead. `reader` is the reader the
// failed load used.
std::string DescribeLoadFailure(const ElementReader& reader, const std::string& fileName);

#endif  // RACE_APP_LOAD_DIAGNOSIS_H_
