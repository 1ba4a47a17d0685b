#ifndef RACE_SPEC_TOKENIZER_H_
#define RACE_SPEC_TOKENIZER_H_
// Placeholder: the reader's implementer replaces this file.
class Tokenizer;
#endif
