/*
 * Checks the base class of the tools through a small Tool whose UpdateParameters returns whatever
 * a test sets and whose Execute does nothing. The fixture opens a host session, makes a tool of
 * the older generation and asks it for its parameters. The tests then validate these, derive one
 * from another or report errors, and read the messages back, mostly by parameter index.
 */
#include "src/framework/tool_base.h"

#include "src/framework/object_comparison.h"
#include "tests/support/test_host.h"

namespace trellion {
namespace {

// The values are indexes into kParameters and into the messages, so they must keep the order of
// the rows.
enum Parameter { kCount, kUnits, kCopy };

constexpr Keywords<int> kUnitKeywords = {{u"Minutes", 21}, {u"Hours", 22}};
constexpr Text kTitle{0, u"Title"};
constexpr ParameterRow kParameters[] = {
    Required(u"count", kTitle, Type::Long),
    Choice(u"units", kTitle, kUnitKeywords, u"Hours"),
    Derived(u"copy", kTitle, Type::Long),
};

class Tool final : public GPTQFunctionBase {
 public:
  explicit Tool(Generation generation = Generation::Older)
      : GPTQFunctionBase(nullptr, kClass, u"PopulateAlternateID", Packed<kParameters>, generation) {}

  HRESULT UpdateParameters(GPParameters&, IGPEnvironmentManager&) override { return update_result; }
  HRESULT Execute(GPParameters&, ITrackCancel*, IGPEnvironmentManager&, IGPMessages&) override { return S_OK; }

  HRESULT update_result = S_OK;

 private:
  static constexpr ClassIdentity kClass{u"Tool", kNullGuid};
};

class ToolBase : public testing::Test {
 protected:
  ToolBase() { EXPECT_EQ(tool_->get_ParameterList(&parameters_), S_OK); }

  // Members are built in this order: environment_ is taken from host_, so host_ has to come first.
  TestHost host_;
  IGPEnvironmentManager& environment_ = host_.OpenSession().Environment();
  ComPtr<Tool> tool_ = MakeObject<Tool>();
  GPParameters parameters_;
  ComPtr<IGPMessages> messages_ = CreateMessages(std::size(kParameters));
};

TEST_F(ToolBase, OnlyANewerToolAnswersTheSecondIdentifier) {
  void* face = nullptr;
  EXPECT_EQ(tool_->QueryInterface(IGPFunction2::kNewerIid, &face), E_NOINTERFACE);

  const auto newer = MakeObject<Tool>(Tool::Generation::Newer);
  ASSERT_EQ(newer->QueryInterface(IGPFunction2::kNewerIid, &face), S_OK);
  // QueryInterface has added a reference, which Adopt takes over and the temporary pointer
  // releases. The display name is the tool's name split at its capitals, with the run ID kept
  // together.
  EXPECT_EQ(ComPtr<IGPFunction2>::Adopt(static_cast<IGPFunction2*>(face))->DisplayName(), u"Populate Alternate ID");
}

TEST_F(ToolBase, OnlyAFailingUpdateStopsTheValidation) {
  tool_->update_result = E_UNEXPECTED;
  EXPECT_EQ(tool_->Validate(parameters_, true, environment_, *messages_), E_UNEXPECTED);
  EXPECT_FALSE(messages_->HasError());

  // S_FALSE is no failure, so validation goes on to the framework's checks, which find count
  // without a value.
  tool_->update_result = S_FALSE;
  EXPECT_EQ(tool_->Validate(parameters_, false, environment_, *messages_), S_OK);
  EXPECT_EQ(messages_->Message(kCount).code, message::kValueRequired);
}

TEST_F(ToolBase, TheFrameworksChecksReplaceOnlyTheMessagesOfBadParameters) {
  // Both parameters start with a warning. count has no value, so its warning gives way to
  // kValueRequired, while units has its default Hours and keeps the warning.
  for (const int index : {kCount, kUnits}) messages_->SetWarningParameter(index, message::kEmptyOutput);
  tool_->InternalValidate(parameters_, false, environment_, *messages_);
  EXPECT_EQ(messages_->Message(kCount).code, message::kValueRequired);
  EXPECT_EQ(messages_->Message(kUnits).code, message::kEmptyOutput);
}

TEST_F(ToolBase, AnOutputIsACopyOfItsInputUnlessThereIsAnError) {
  GPParameter &input = parameters_[kCount], &output = parameters_[kCopy];
  input.SetText(u"3");
  EXPECT_EQ(Tool::DeriveOutputFromInput(output, input, *messages_), S_OK);
  EXPECT_FALSE(ObjectsDiffer(output.value, input.value));

  input.Set<IGPLong>(4);
  messages_->SetBadParameter(kCount, message::kMustBePositive);
  EXPECT_EQ(Tool::DeriveOutputFromInput(output, input, *messages_), S_OK);
  // With an error among the messages, the output keeps the 3 it got before instead of taking the
  // 4, though the call returns S_OK.
  EXPECT_EQ(output.Long(), 3);
  EXPECT_TRUE(ObjectsDiffer(output.value, input.value));
  EXPECT_FALSE(input.altered || output.altered);
}

TEST_F(ToolBase, ObjectsThatCannotBeComparedDiffer) {
  const ComPtr<IGPMessages> none;
  EXPECT_FALSE(ObjectsDiffer(none, none));
  EXPECT_TRUE(ObjectsDiffer(none, parameters_[kUnits].value));
  // Even an object set against itself counts as different when it cannot be compared.
  EXPECT_TRUE(ObjectsDiffer(messages_, messages_));
}

TEST_F(ToolBase, AFailureIsReportedOnceAndASuccessNever) {
  const auto messages = CreateMessages();
  EXPECT_EQ(tool_->ReportError(S_FALSE, *messages), S_FALSE);
  EXPECT_EQ(tool_->ReportError(GPChainOtherError(Failure(E_FAIL, u"Disk full."), u"Cannot save."), *messages), E_FAIL);
  // The failure was already reported by the call before, so this one must not add a second
  // message.
  EXPECT_EQ(tool_->ReportError(E_FAIL, *messages), E_FAIL);
  ASSERT_EQ(messages->Messages().size(), 1);
  EXPECT_EQ(messages->Messages()[0].text, u"Cannot save. Disk full.");
}

}  // namespace
}  // namespace trellion
