// The two mutation modes. Both capture the current sound as their source when they become the
// current mode, make random variants of it with the preset mutator, repair them with the
// consistency checker and morph to them over a time the key velocity sets.
//
//   CordovanMutate ("Mutate"): keys 0 to 8 mutate the whole program with the amounts 1/9 to 1;
//   releasing the key stops the morph.
//   CordovanMutatePart ("Mut Part"): keys 0 to 8 mutate one zone of parameters at amount 0.5;
//   the zone mutations accumulate until the source is taken again.
//
// In both, key 9 morphs to the last mutation again, key 10 takes the current sound as the new
// source (no morph), key 11 morphs back to the source.
//
// Audio thread, apart from construction, init and restore. Nothing here allocates once the
// programs are sized at construction.
#pragma once

#include "lib/basic/Subset.h"
#include "lib/rizi/ProgramSlot.h"
#include "lib/rizi/zomi/ZomiAlgoBase.h"

#include <cstdint>

namespace rizi {

class CordovanZoneInterface;
class PresetConsistencyInterface;

class CordovanMutateCommon : public virtual ZomiAlgoBase {
public:
	static constexpr int KEY_RANGE = 12;

	explicit CordovanMutateCommon(int nbr_param);

	void set_consistency(PresetConsistencyInterface& checker) { _checker_ptr = &checker; }
	const ProgramSlot& use_source() const { return _src; }
	const ProgramSlot& use_mutated() const { return _mut; }

	// The source takes the audio object's current values.
	void get_mutate_source_from_dsp();

protected:
	void do_set_sample_freq(float /*fs*/) override {}
	void do_tick(long /*nbr_spl*/) override {}
	void do_send_modifier(float /*val*/) override {}
	void do_reset() override {}
	int do_get_key_range() const override { return KEY_RANGE; }

	void check(ProgramSlot& prog);
	// Starts a morph to prog unless it holds no values.
	void morph_to(const ProgramSlot& prog, float t);

	ProgramSlot _src;
	ProgramSlot _mut;
	PresetConsistencyInterface* _checker_ptr = nullptr;
};

class CordovanMutate : public CordovanMutateCommon {
public:
	explicit CordovanMutate(int nbr_param)
	: CordovanMutateCommon(nbr_param)
	{}

	// dst becomes a repaired variant of src.
	void randomize_preset(ProgramSlot& dst, const ProgramSlot& src, float amount);
	int get_held_key() const { return _held_key; }

protected:
	void do_init() override { _held_key = -1; }
	void do_restore() override { _checker_ptr = nullptr; }
	void do_activate(bool flag) override;
	void do_send_key_down(int key, float velocity) override;
	void do_send_key_up(int key, float velocity) override;

private:
	int32_t _held_key = -1;
};

class CordovanMutatePart : public CordovanMutateCommon {
public:
	explicit CordovanMutatePart(int nbr_param);

	void set_zone_selector(CordovanZoneInterface& zone_sel) { _zone_sel_ptr = &zone_sel; }
	void part_mutation(int zone, float amount);
	void part_demutation(int zone);
	void get_mutate_source_from_dsp();
	bool get_restart() const { return _restart_flag; }
	int get_zone_nbr() const { return _zone_nbr; }

protected:
	void do_init() override {}
	void do_restore() override;
	void do_activate(bool flag) override;
	void do_send_key_down(int key, float velocity) override;
	void do_send_key_up(int /*key*/, float /*velocity*/) override {}

private:
	void fetch_zone(int zone);

	basic::Subset _zone;
	int32_t _zone_nbr = -1;
	CordovanZoneInterface* _zone_sel_ptr = nullptr;
	bool _restart_flag = true;
};

}  // namespace rizi
