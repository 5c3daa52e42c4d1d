// A value text through the renderer's --set, over every parameter's whole range: what a
// parameter prints is what it lists again when given back.
#include "tools/render/HostSession.h"

#include "lib/quarnel/dsp/BasicMixingAlign.h"
#include "lib/sys/sys_mac/VarMac.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The renderer's copy of the effect, started on the factory bank as the command line starts it.
class ValueRoundTrip : public ::testing::Test {
protected:
	void SetUp() override
	{
		sys::VarMac::use_instance().set_plugin_path(VORTIGAN_BUNDLE_DIR);
		sys::ResourceManager::use_instance().set_resource_method(
			sys::ResourceManager::ResourceMethod_BUNDLE_INDIVIDUAL_FILES);
		quarnel::dsp::BasicMixingAlign::setup();
		inst.start(44100, 2, render::load_bank(render::RenderOptions()));
	}
	render::Instance inst;
};

// Every distinct text a parameter prints on a fine grid of its whole range, set by --set's own
// routine (the renderer's copy of the effect, as the command line sets it), is listed again as
// it was: some parameters convert to the normalised scale with approximations that miss the
// text by tens of thousands of float steps ("Input trim=-34.6 dB" came back as -34.7 dB).
TEST_F(ValueRoundTrip, EveryTextPrintedOverTheWholeRangeIsListedBackAsItWas)
{
	const int NBR_GRID = 4000;
	VortiganDsp& dsp = inst.use_dsp();
	int nbr_texts = 0;
	for (int i = 0; i < dsp.get_nbr_param(); ++i) {
		const rizi::NormalizedParamInterface& p = dsp.get_param_ref(i);
		const std::string name = render::param_name(p);
		// The tempo follows the host and cannot be set; the reserved slots share one name.
		if (name == "Reserved" || &p == &dsp.use_param_tempo()) {
			continue;
		}
		const std::string unit = render::param_unit(p);
		// In the order printed; the set only finds a text seen before at once (thousands of
		// texts a parameter, compared one by one, took seconds in a sanitized build).
		std::vector<std::string> texts;
		std::set<std::string> seen;
		for (int k = 0; k <= NBR_GRID; ++k) {
			const std::string bare = render::param_print(p, p.denormalize_val(float(k) / NBR_GRID));
			const std::string t = unit.empty() ? bare : bare + " " + unit;
			if (seen.insert(t).second) {
				texts.push_back(t);
			}
		}
		int nbr_wrong = 0;
		for (const std::string& t : texts) {
			try {
				inst.set_param_text(name + "=" + t);
			} catch (const render::RenderError& e) {
				ADD_FAILURE() << e.what();
				continue;
			}
			const std::string back = render::param_value_text(p);
			// The first few of each parameter, then only the count.
			if (back != t && ++nbr_wrong <= 3) {
				ADD_FAILURE() << "\"" << name << "=" << t << "\" is listed as \"" << back << "\"";
			}
		}
		EXPECT_EQ(nbr_wrong, 0) << name << ": " << nbr_wrong << " of " << texts.size() << " texts come back otherwise";
		nbr_texts += int(texts.size());
	}
	EXPECT_GT(nbr_texts, 10000);
}

// The ends of every range are taken, a last printed digit beyond either end is refused as out of
// the range, and a digit inside is taken. A mix's number alone is its wet part.
TEST_F(ValueRoundTrip, TheEndsOfEveryRangeAreTakenAndNothingBeyond)
{
	const VortiganDsp& dsp = inst.use_dsp();
	int nbr_ends = 0;
	for (int i = 0; i < dsp.get_nbr_param(); ++i) {
		const rizi::NormalizedParamInterface& p = dsp.get_param_ref(i);
		const std::string name = render::param_name(p);
		if (name == "Reserved" || !render::choice_words(p).empty()) {
			continue;
		}
		for (const float end : {0.0f, 1.0f}) {
			const std::string text = render::param_print(p, p.denormalize_val(end));
			double v = 0;
			ASSERT_EQ(render::read_value_text(p, text, v), render::ValueFault::NONE) << name << "=" << text;
			// The last number of the end's text, one printed digit either way.
			const size_t e = text.find_last_of("0123456789");
			if (e == std::string::npos) {
				continue;  // "-oo"
			}
			size_t b = e;
			while (b > 0 && (std::isdigit(static_cast<unsigned char>(text[b - 1])) || text[b - 1] == '.')) {
				--b;
			}
			// Its sign with it ("-20.0"), and a mix's last number alone ("100/0" as "0").
			const bool mix = text.find('/') != std::string::npos;
			const size_t from = (b > 0 && text[b - 1] == '-') ? b - 1 : b;
			const std::string num = text.substr(b, e + 1 - b);
			const size_t point = num.find('.');
			const int decimals = (point == std::string::npos) ? 0 : int(num.size() - point - 1);
			const double y = std::strtod(text.c_str() + from, nullptr);
			int nbr_range = 0;
			int nbr_taken = 0;
			std::string tried;
			for (const double moved : {y - std::pow(10.0, -decimals), y + std::pow(10.0, -decimals)}) {
				char buf[64];
				std::snprintf(buf, sizeof(buf), "%.*f", decimals, moved);
				const std::string t = mix ? std::string(buf) : text.substr(0, from) + buf + text.substr(e + 1);
				const render::ValueFault fault = render::read_value_text(p, t, v);
				nbr_range += (fault == render::ValueFault::RANGE) ? 1 : 0;
				nbr_taken += (fault == render::ValueFault::NONE) ? 1 : 0;
				tried += " \"" + t + "\"";
			}
			EXPECT_EQ(nbr_range, 1) << name << " beyond \"" << text << "\", tried" << tried;
			EXPECT_EQ(nbr_taken, 1) << name << " inside \"" << text << "\", tried" << tried;
			++nbr_ends;
		}
	}
	EXPECT_GT(nbr_ends, 60);
}

}  // namespace
