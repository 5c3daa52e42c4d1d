// The band picture: gate and shape profiles, band image geometry, playing state, feedback dot.
#include "DisplayKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace display_test;
typedef VortiganCtrl V;

namespace {

class Bands : public ::testing::Test {
protected:
	Bands()
	{
		d.set_splits(0.25, 0.5, 0.75);
		d.set_all(V::BandKind_VOLUME, 0.5);
		d.set_all(V::BandKind_GAIN, 0.4);
		d.set_all(V::BandKind_PAN, 0.5);
		d.set_all(V::BandKind_SHAPE, 1.0);
		d.set_all(V::BandKind_BODY, 1.0);
	}
	// Topmost row of the band layer lit in a column, -1 for none.
	int top_row(int x) const
	{
		for (int y = 0; y < BoundDisplay::H; ++y) {
			if (d.layer_at(V::Layer_BAND, x, y) != 0) {
				return y;
			}
		}
		return -1;
	}
	int bottom_row(int x) const
	{
		for (int y = BoundDisplay::H - 1; y >= 0; --y) {
			if (d.layer_at(V::Layer_BAND, x, y) != 0) {
				return y;
			}
		}
		return -1;
	}
	int max_image(int b) const
	{
		const int n = d.display.get_band_image_width(b) * 4 * d.display.get_band_image_height(b);
		const uint8_t* img = d.display.use_band_image(b);
		return (n > 0) ? *std::max_element(img, img + n) : 0;
	}

	BoundDisplay d;
};

TEST_F(Bands, GateProfiles)
{
	// Below 0.0125 the band is solid: one entry of 255.
	d.set(V::BandKind_GATE_THRESHOLD, 0, 0.012);
	d.display.draw_bands();
	ASSERT_EQ(1u, d.display.use_gate_profile(0).size());
	EXPECT_EQ(255, d.display.use_gate_profile(0)[0]);
	EXPECT_EQ(255, d.display.get_gate_alpha(0, 37));

	// Threshold 1: 160 entries, a pattern repeating every 10 pixel columns.
	d.set(V::BandKind_GATE_THRESHOLD, 0, 1.0);
	d.set(V::BandKind_GATE_AMOUNT, 0, 1.0);
	d.set(V::BandKind_GATE_ATTACK, 0, 0.0);
	d.set(V::BandKind_GATE_RELEASE, 0, 0.0);
	d.display.draw_bands();
	const std::vector<uint8_t>& p = d.display.use_gate_profile(0);
	ASSERT_EQ(160u, p.size());
	for (int i = 0; i < 50; ++i) {
		EXPECT_EQ(d.display.get_gate_alpha(0, i), d.display.get_gate_alpha(0, i + 10)) << i;
	}
	// Amount 1 shows the envelope: a 5 % attack from 0, held at 255, a 5 % release to 0.
	EXPECT_EQ(0, p[0]);
	EXPECT_EQ(255, p[80]);
	EXPECT_EQ(0, p[159]);
	EXPECT_EQ(int(std::trunc(255 * ((4.0f / 159) / 0.05f))), p[4]);
	// Column 0 is the mean of entries 0..15.
	int sum = 0;
	for (int i = 0; i < 16; ++i) {
		sum += p[size_t(i)];
	}
	EXPECT_EQ(sum >> 4, d.display.get_gate_alpha(0, 0));

	// Amount 0 shows its inverse.
	d.set(V::BandKind_GATE_AMOUNT, 0, 0.0);
	d.display.draw_bands();
	EXPECT_EQ(255, d.display.use_gate_profile(0)[0]);
	EXPECT_EQ(0, d.display.use_gate_profile(0)[80]);

	// Amount 0.5 is a flat 127 whatever the attack and release.
	d.set(V::BandKind_GATE_AMOUNT, 0, 0.5);
	for (double atk : {0.0, 0.3, 1.0}) {
		d.set(V::BandKind_GATE_ATTACK, 0, atk);
		d.set(V::BandKind_GATE_RELEASE, 0, 1.0 - atk);
		d.set(V::BandKind_GATE_THRESHOLD, 0, 0.37);
		d.display.draw_bands();
		const std::vector<uint8_t>& q = d.display.use_gate_profile(0);
		EXPECT_EQ(size_t(std::floor(0.37f * 10 * 16)), q.size());
		for (uint8_t v : q) {
			EXPECT_EQ(127, v);
		}
	}
	// Threshold 0.5: 80 entries, a period of 5 columns that starts at the band's left edge.
	d.set(V::BandKind_GATE_THRESHOLD, 0, 0.5);
	d.set(V::BandKind_GATE_AMOUNT, 0, 0.0);
	d.set(V::BandKind_GATE_ATTACK, 0, 0.5);
	d.set(V::BandKind_GATE_RELEASE, 0, 0.5);
	d.display.draw_bands();
	const int row = 80;
	int lo = 255;
	int hi = 0;
	for (int x = 0; x < 85; ++x) {
		EXPECT_EQ(d.layer_at(V::Layer_BAND, x, row), d.layer_at(V::Layer_BAND, x + 5, row)) << x;
		lo = std::min(lo, int(d.layer_at(V::Layer_BAND, x, row)));
		hi = std::max(hi, int(d.layer_at(V::Layer_BAND, x, row)));
	}
	EXPECT_LT(lo + 40, hi);
}

TEST_F(Bands, ShapeProfiles)
{
	struct Case {
		double shape;
		double body;
		uint8_t profile[16];
	};
	// Shape 0.5: ends 0, a flat 127 from 0.3 in, reached through the half-way point at
	// 0.9 of the ramp. Shape 1, body 1: ends 255, 0 from 0.45 in.
	const Case case_arr[] = {
		{0.5, 0.0, {0, 15, 31, 47, 62, 127, 127, 127, 127, 127, 127, 62, 47, 31, 15, 0}},
	};
	for (const Case& c : case_arr) {
		d.set(V::BandKind_SHAPE, 2, c.shape);
		d.set(V::BandKind_BODY, 2, c.body);
		d.display.draw_bands();
		for (int i = 0; i < 16; ++i) {
			EXPECT_EQ(c.profile[i], d.display.use_shape_profile(2)[i]) << "entry " << i;
		}
	}
	d.set(V::BandKind_SHAPE, 2, 1.0);
	d.set(V::BandKind_BODY, 2, 1.0);
	d.display.draw_bands();
	const uint8_t* p = d.display.use_shape_profile(2);
	EXPECT_EQ(255, p[0]);
	EXPECT_EQ(185, p[3]);
	EXPECT_EQ(0, p[7]);
	// Symmetric; get_shape_body_alpha reads entry v >> 4.
	for (int i = 0; i < 16; ++i) {
		EXPECT_EQ(p[i], p[15 - i]);
		EXPECT_EQ(p[i], d.display.get_shape_body_alpha(2, uint8_t(i * 16 + 9)));
	}
	EXPECT_EQ(0.0f, d.display.calculate_shape_body_alpha(2, -0.1f));
	EXPECT_EQ(0.0f, d.display.calculate_shape_body_alpha(2, 1.1f));
}

TEST_F(Bands, PanTiltsTheTopEdgeAndVolumeMovesTheBase)
{
	// Band 1 spans 96.5 .. 193; base 122 - 0.5 x 77 = 83.5; k = 0.4 x 15 + 10 = 16.
	d.display.draw_bands();
	EXPECT_EQ(96, d.display.get_band_image_x(1));
	EXPECT_EQ(97, d.display.get_band_image_width(1));
	// Pan 0.5: a flat top k / 2 above the base, at 75.5.
	EXPECT_EQ(75, d.display.get_band_image_y(1));
	EXPECT_EQ(9, d.display.get_band_image_height(1));
	for (int x : {110, 145, 180}) {
		EXPECT_EQ(75, top_row(x)) << x;
		EXPECT_EQ(83, bottom_row(x)) << x;
	}
	// Pan 0: the left end k above the base (67.5), the right end on the base.
	d.set(V::BandKind_PAN, 1, 0.0);
	d.display.draw_bands();
	EXPECT_EQ(67, d.display.get_band_image_y(1));
	EXPECT_NEAR(67, top_row(97), 1);
	EXPECT_NEAR(75, top_row(145), 1);
	EXPECT_NEAR(81, top_row(180), 1);
	EXPECT_TRUE(top_row(190) == -1 || top_row(190) >= 82);  // the edge meets the base
	// Pan 1: the other way round.
	d.set(V::BandKind_PAN, 1, 1.0);
	d.display.draw_bands();
	EXPECT_NEAR(81, top_row(110), 1);
	EXPECT_NEAR(67, top_row(192), 1);

	// Volume 0: the base on the bottom edge; volume 1: 45 pixels under the top.
	d.set(V::BandKind_PAN, 1, 0.5);
	d.set(V::BandKind_VOLUME, 1, 0.0);
	d.display.draw_bands();
	EXPECT_EQ(114, d.display.get_band_image_y(1));  // 122 - k / 2
	EXPECT_EQ(BoundDisplay::H - 1, bottom_row(145));
	d.set(V::BandKind_VOLUME, 1, 1.0);
	d.display.draw_bands();
	EXPECT_EQ(44, bottom_row(145));
	EXPECT_EQ(37, top_row(145));

	// Edge columns carry their coverage: the first column is half covered (96.5).
	const uint8_t* img = d.display.use_band_image(1);
	const int bw = d.display.get_band_image_width(1);
	int max0 = 0;
	int max1 = 0;
	for (int r = 0; r < 4 * d.display.get_band_image_height(1); ++r) {
		max0 = std::max(max0, int(img[r * bw]));
		max1 = std::max(max1, int(img[r * bw + 1]));
	}
	EXPECT_LT(max0, max1);
	EXPECT_GT(max0, 0);
}

TEST_F(Bands, MutedOrUnsoloedBandsRenderAtHalfStrength)
{
	d.display.draw_bands();
	for (int b = 0; b < 4; ++b) {
		EXPECT_TRUE(d.display.is_band_playing(b));
		EXPECT_EQ(254, max_image(b)) << b;
	}
	d.set(V::BandKind_MUTE, 2, 1.0);
	d.display.draw_bands();
	EXPECT_FALSE(d.display.is_band_playing(2));
	EXPECT_EQ(177, max_image(2));
	EXPECT_EQ(254, max_image(1));
	// A solo: only soloed bands play, muted or not.
	d.set(V::BandKind_SOLO, 2, 1.0);
	d.display.draw_bands();
	EXPECT_TRUE(d.display.is_band_playing(2));
	EXPECT_EQ(254, max_image(2));
	for (int b : {0, 1, 3}) {
		EXPECT_FALSE(d.display.is_band_playing(b));
		EXPECT_EQ(177, max_image(b));
	}
}

TEST_F(Bands, ASoloOnAnInactiveBandIsIgnored)
{
	// Split 2 at 20 x 1024^0.999 = 20.1 kHz: band 3 is not active, its solo counts for nothing.
	d.set_splits(0.2, 0.5, 0.999);
	d.set(V::BandKind_SOLO, 3, 1.0);
	d.display.draw_bands();
	for (int b = 0; b < 4; ++b) {
		EXPECT_TRUE(d.display.is_band_playing(b)) << b;
	}
	// At 10 kHz it is active and the solo holds.
	d.split[2].set_val_auto(0.9, 0);
	d.display.draw_bands();
	EXPECT_TRUE(d.display.is_band_playing(3));
	EXPECT_FALSE(d.display.is_band_playing(0));
}

TEST_F(Bands, TheActiveLimitFollowsTheProcessorsRate)
{
	// Split 2 at 20 x 1024^0.97 = 16.4 kHz with band 3 soloed: active at 44.1 kHz, not at
	// 16 kHz, where the limit is the rate itself.
	d.set_splits(0.2, 0.5, 0.97);
	d.set(V::BandKind_SOLO, 3, 1.0);
	d.analyser_in_own.sample_freq = 44100;
	d.display.draw_bands();
	EXPECT_FALSE(d.display.is_band_playing(0));
	d.analyser_in_own.sample_freq = 16000;
	d.display.invalidate_band(0);
	d.display.draw_bands();
	EXPECT_TRUE(d.display.is_band_playing(0));
}

TEST_F(Bands, FeedbackDot)
{
	d.display.draw_bands();
	const uint8_t* dot = d.display.use_layer(V::Layer_DOT);
	EXPECT_EQ(0, *std::max_element(dot, dot + BoundDisplay::W * BoundDisplay::H));

	// Band 1 at pan 0.5: the dot is given (144.75 - 10, 71.5 - 1), so the brush centres it at
	// (134 + 9, 70 + 9). Full feedback: brush opacity 255, the peak byte (255 x 255) >> 8.
	d.set(V::BandKind_FEEDBACK, 1, 1.0);
	d.display.draw_bands();
	EXPECT_EQ(254, d.layer_at(V::Layer_DOT, 143, 79));
	EXPECT_EQ(254, *std::max_element(dot, dot + BoundDisplay::W * BoundDisplay::H));
	EXPECT_GT(d.layer_at(V::Layer_DOT, 143, 79), d.layer_at(V::Layer_DOT, 148, 79));
	// Half feedback: opacity 128 (127.5 to the even neighbour).
	d.set(V::BandKind_FEEDBACK, 1, 0.5);
	d.display.draw_bands();
	EXPECT_EQ((255 * 128) >> 8, d.layer_at(V::Layer_DOT, 143, 79));
	// Hard pan right shifts it a quarter band width right and 5 x gain higher.
	d.set(V::BandKind_PAN, 1, 1.0);
	d.display.draw_bands();
	const float x = (96.5f + 193) * 0.5f + (193 - 96.5f) * 0.25f - 10;
	const float y = (83.5f - 16 + 83.5f + 2 * 83.5f) * 0.25f - 8 - 0.4f * 5 - 1;
	EXPECT_EQ(127, d.layer_at(V::Layer_DOT, int(std::floor(x)) + 9, int(std::floor(y)) + 9));
}

TEST_F(Bands, TwoEqualSplitsLeaveTheBandBetweenThemEmpty)
{
	d.set_all(V::BandKind_FEEDBACK, 1.0);
	d.set_splits(0.5, 0.5, 0.75);
	d.display.draw_bands();
	EXPECT_EQ(-1, d.display.get_band_image_width(1));
	EXPECT_EQ(0, max_image(1));
	// Bands 0 and 2 meet at column 193; band 1 adds nothing there, nor a dot of its own.
	EXPECT_LT(0, d.layer_at(V::Layer_BAND, 150, 80));
	EXPECT_LT(0, d.layer_at(V::Layer_BAND, 230, 80));
	const float dot_x_band1 = 193 - 10 + 9;
	EXPECT_GT(60, d.layer_at(V::Layer_DOT, int(dot_x_band1), 79));
	// Splits in any order: the display sorts them.
	d.set_splits(0.75, 0.25, 0.5);
	d.display.draw_bands();
	EXPECT_FLOAT_EQ(0.25f, d.display.use_split_pos()[0]);
	EXPECT_FLOAT_EQ(0.5f, d.display.use_split_pos()[1]);
	EXPECT_FLOAT_EQ(0.75f, d.display.use_split_pos()[2]);
	EXPECT_EQ(96, d.display.get_band_image_x(1));
}

}  // namespace
