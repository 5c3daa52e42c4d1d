// A bank: an ordered list of programs addressed from 0.
//
// Bank image (big-endian):
//   0      4  program count c
//   4      4  program image size s (the size of program 0, the stride of every program)
//   8+i*s  s  program image i
#pragma once

#include "lib/basic/SerializableInterface.h"
#include "lib/rizi/ProgramSlot.h"

#include <vector>

namespace rizi {

class BankManager : public basic::SerializableInterface {
public:
	BankManager()
	: BankManager(1)
	{}
	explicit BankManager(int nbr_prog);
	BankManager(const BankManager& other) = default;
	BankManager& operator=(const BankManager& other) = default;
	~BankManager() override = default;

	static long get_header_size() { return 8; }

	int get_nbr_prog() const { return int(_prog_arr.size()); }
	ProgramSlot& operator[](int index) { return _prog_arr[size_t(index)]; }
	const ProgramSlot& operator[](int index) const { return _prog_arr[size_t(index)]; }

	// program[index] = slot: the stored program keeps its flags.
	void store(int index, const ProgramSlot& slot) { _prog_arr[size_t(index)] = slot; }
	void load(int index, ProgramSlot& slot) const { slot = _prog_arr[size_t(index)]; }

	void set_nbr_prog(int nbr_prog);
	// Reserves room in every program so later fills do not allocate.
	void reserve_memory(long nbr_param, long extra_size, long nbr_prog_unused);

	// True when every program has the image size of program 0, as the image's single stride
	// requires.
	bool is_writable() const;

	// basic::SerializableInterface
	long get_object_size() const override;
	// QvpbErr_BANK_WRITE for a bank without programs or whose programs differ in size.
	int write_to_memory(unsigned char* image) const override;
	// Trusts the buffer to hold the whole image; prefer the sized form for outside bytes.
	int read_from_memory(const unsigned char* image) override;
	// Reads a bank image of at most size bytes. QvpbErr_BANK_READ for a damaged image:
	// no program, a count or stride that does not fit, a program longer than its stride.
	// The bank is then unchanged.
	int read_from_memory(const unsigned char* image, long size) override;

private:
	std::vector<ProgramSlot> _prog_arr;
};

}  // namespace rizi
