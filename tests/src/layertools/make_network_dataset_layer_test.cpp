/*
 * Runs MakeNetworkDatasetLayer on a small town network and checks how its output layers are named,
 * replaced and found by later commands. Layers made by one run stay known to the later runs on the
 * same Town, and the checks build on that. The second test also calls the tool object directly to
 * reach a failure inside Execute.
 */
#include <gtest/gtest.h>

#include "host/api/gp_function.h"
#include "tests/support/town.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

constexpr StringView kTool = u"MakeNetworkDatasetLayer";

TEST(MakeNetworkDatasetLayer, NamesLayersThatLaterCommandsCanUse) {
  Town town("A---B");
  const String input = u"in_network_dataset=" + town.NetworkPath();
  EXPECT_EQ(town.MustRun(kTool, {input}).Output(u"output_layer"), u"Roads");
  // The first run already took the name Roads, so the default name gets a number and the run does
  // not fail.
  EXPECT_EQ(town.MustRun(kTool, {input}).Output(u"output_layer"), u"Roads 2");
  town.MustRun(u"BuildNetwork", {u"in_network_dataset=Roads 2"});
}

TEST(MakeNetworkDatasetLayer, ReplacesALayerOnlyWithOverwriteAndAGoodInput) {
  Town town("A---B");
  town.MustRun(kTool, {u"in_network_dataset=" + town.NetworkPath(), u"output_layer=Net"});
  EXPECT_TRUE(town.Run(kTool, {u"in_network_dataset=Net", u"output_layer=Net"}).Find(message::kOutputExists));

  town.options.overwrite = true;
  town.MustRun(kTool, {u"in_network_dataset=Net", u"output_layer=Net"});

  // Validation would stop a bad input, so the tool is executed without it.
  Session& session = town.OpenSession();
  const auto tool = Create<IGPFunction2>(clsid::kGPTQMakeNetworkDatasetLayer);
  const auto messages = CreateMessages();
  GPParameters parameters;
  Must(tool->get_ParameterList(&parameters));
  parameters[0].SetText(u"Transport/Streets");
  parameters[1].SetText(u"Net");
  EXPECT_TRUE(FAILED(tool->Execute(parameters, nullptr, session.Environment(), *messages)));
  EXPECT_EQ(messages->Messages().at(0).code, message::kNotANetworkDataset);
  // A failing Execute must leave the existing layer in place, so the input has to be checked
  // before the old Net is given up.
  EXPECT_TRUE(town.Utilities()->HasMapLayer(u"Net"));
}

}  // namespace
}  // namespace trellion
