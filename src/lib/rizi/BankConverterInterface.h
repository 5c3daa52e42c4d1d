// Brings a freshly read bank or program up to the current program layout.
#pragma once

namespace rizi {

class BankManager;
class ProgramSlot;

class BankConverterInterface {
public:
	virtual ~BankConverterInterface() = default;

	// false refuses the bank (or program).
	virtual bool convert_bank(BankManager& bank) = 0;
	virtual bool convert_prog(ProgramSlot& prog) = 0;
};

}  // namespace rizi
