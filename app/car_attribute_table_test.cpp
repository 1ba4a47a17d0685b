// Every row of the table of car attributes is known to each place that
// takes an attribute from it: the race file's grammar, --vary, the race-file
// writer and --help. A row added to the table is checked here as it stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/study_axis.h"
#include "car/car.h"
#include "racefile/grammar.h"
#include "report/race_file.h"
#include "tests/support/fixtures.h"
#include "tests/support/text_reader.h"

namespace {

// Front and rear pairs of their own, one built from cylinders, so that a
// change of one pair shows against the other and a wheel's weight moves
// its derived moment.
constexpr const char* kTwoPairCar =
    "<car name=\"Two Pairs\" weight=\"4.5\"><body nose=\"1.25\"></body><axle loc=\"Rear\" "
    "friction=\"0.2\" /><wheel loc=\"Front\" kit=\"AWANA\"></wheel><wheel loc=\"Rear\" "
    "weight=\"0.1\"><geo><cylinder inner=\"0.05\" outer=\"0.6\" width=\"0.3\" /></geo>"
    "<friction tread=\"0.02\" /></wheel></car>";

// The attribute names a row takes: its own, and with a prefix for one pair.
std::vector<CarAttribute> AttributesOf(const CarAttributeRow& row) {
  std::vector<CarAttribute> attributes{{row.property, Pairs::kBoth}};
  if (row.PerPair()) {
    attributes.push_back({row.property, Pairs::kFront});
    attributes.push_back({row.property, Pairs::kRear});
  }
  return attributes;
}

// The car the race file written for `car` races.
Car WrittenAndReadBack(const Car& car) {
  RaceFileFrame frame;
  frame.trackKind = "Catenary";
  std::ostringstream out;
  EXPECT_EQ(WriteRaceFile(out, frame, {car}), std::nullopt);
  TextReader reader(out.str());
  EXPECT_FALSE(reader->Open(Element::kRace).empty()) << out.str();
  Car read;
  EXPECT_TRUE(read.Load(*reader)) << out.str();
  return read;
}

TEST(CarAttributeTable, EveryRowIsANumberOfItsElementInTheGrammar) {
  for (const CarAttributeRow& row : CarAttributeRows()) {
    SCOPED_TRACE(CarAttributeName({row.property}));
    const ElementRule* element = FindRule(RuleOf(row.element).name);
    ASSERT_NE(element, nullptr);
    EXPECT_NE(std::find(element->attributes.begin(), element->attributes.end(), row.rule),
              element->attributes.end());
    EXPECT_EQ(row.rule->kind, AttributeKind::kNumber);
    const int members = (row.ofCar != nullptr) + (row.ofAxle != nullptr) + (row.ofWheel != nullptr);
    EXPECT_EQ(members, 1);
    EXPECT_EQ(&CarAttributeRowOf(row.property), &row);
  }
}

TEST(CarAttributeTable, VaryTakesEveryRowByItsNameAndEachPairOfAPerPairOne) {
  for (const CarAttributeRow& row : CarAttributeRows()) {
    for (const CarAttribute& attribute : AttributesOf(row)) {
      const std::string name = CarAttributeName(attribute);
      SCOPED_TRACE(name);
      std::string error;
      const std::optional<StudyAxis> axis = ParseStudyAxis(name + "=1:2:0.5", error);
      ASSERT_TRUE(axis.has_value()) << error;
      EXPECT_EQ(axis->attribute.property, row.property);
      EXPECT_EQ(axis->attribute.pairs, attribute.pairs);
      EXPECT_EQ(axis->values, (std::vector<double>{1, 1.5, 2}));
    }
    // The car's own numbers and its body's have no pairs to narrow.
    if (!row.PerPair()) {
      std::string error;
      EXPECT_FALSE(ParseStudyAxis("front." + CarAttributeName({row.property}) + "=1:2:1", error));
    }
  }
}

TEST(CarAttributeTable, TheRaceFileWriterWritesEveryRowAsChanged) {
  const Car original = *fixtures::LoadedCar(kTwoPairCar);
  for (const CarAttributeRow& row : CarAttributeRows()) {
    for (const CarAttribute& attribute : AttributesOf(row)) {
      SCOPED_TRACE(CarAttributeName(attribute));
      Car changed = original;
      const double value = original.Get(attribute) + 0.125;
      changed.Set(attribute, value);
      const Car read = WrittenAndReadBack(changed);
      EXPECT_EQ(read.Get(attribute), value);
      // The other pair keeps its own.
      if (attribute.pairs != Pairs::kBoth) {
        const CarAttribute other{row.property,
                                 attribute.pairs == Pairs::kFront ? Pairs::kRear : Pairs::kFront};
        EXPECT_EQ(read.Get(other), original.Get(other));
      }
    }
  }
}

TEST(CarAttributeTable, HelpNamesEveryRowUnderVary) {
  const std::string usage = UsageText();
  const std::size_t vary = usage.find("--vary ATTRIBUTE");
  const std::size_t next = usage.find("--sensitivity", vary);
  ASSERT_NE(vary, std::string::npos);
  ASSERT_NE(next, std::string::npos);
  const std::string help = usage.substr(vary, next - vary);
  for (const CarAttributeRow& row : CarAttributeRows()) {
    const std::string name = CarAttributeName({row.property});
    // As a word of its own: "body.CMx," or "friction.tread;".
    bool found = false;
    for (std::size_t at = help.find(name); at != std::string::npos; at = help.find(name, at + 1)) {
      const char before = at == 0 ? ' ' : help[at - 1];
      const char after = at + name.size() < help.size() ? help[at + name.size()] : ' ';
      found = found || ((before == ' ' || before == '\n') &&
                        std::string_view(" ,;\n").find(after) != std::string_view::npos);
    }
    EXPECT_TRUE(found) << name << " is not in\n" << help;
  }
}

}  // namespace
