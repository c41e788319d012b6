// The 80386 clock estimate of the x86 engine's counter. See x86_cycles.h.
#include "harness/x86_cycles.h"

#include <cstring>
#include <unordered_map>

#if defined(PC98_HAVE_CAPSTONE)
#include <capstone/capstone.h>
#endif

namespace pc98::sim {

uint32_t multiply_clocks_386(uint32_t multiplier, int bits, bool is_signed, bool memory) {
    uint32_t v = bits == 32 ? multiplier : multiplier & ((1u << bits) - 1);
    if (is_signed && bits < 32 && (v >> (bits - 1)) != 0) v = (1u << bits) - v; // |m|
    if (is_signed && bits == 32 && int32_t(v) < 0) v = 0u - v;
    const uint32_t base = memory ? 9 : 6;
    if (v == 0) return base + 3;
    uint32_t log2_ceiling = 0; // ceil(log2 v)
    while (log2_ceiling < 32 && (uint64_t(1) << log2_ceiling) < v)
        ++log2_ceiling;
    return base + (log2_ceiling < 3 ? 3 : log2_ceiling);
}

#if defined(PC98_HAVE_CAPSTONE)

namespace {

// How an instruction's clocks depend on what it does when it runs.
enum class How : uint8_t {
    Fixed,         // `clocks`
    Transfer,      // always transfers control: `taken` + m of the next instruction
    Conditional,   // `taken` + m when it transfers control, else `clocks`
    Repeated,      // REP string: `clocks` + `per_repeat` x the count register
    RepeatedWhile, // REPE/REPNE string: `clocks` + `per_repeat` x the repetitions that ran
    Multiply,      // the early-out multiply of `multiplier`, `clocks` beside it
};

// Where a multiplier is read, as the decoder found it.
struct Operand {
    enum Kind : uint8_t { None, Immediate, Register, Memory } kind = None;
    uint8_t bits = 0;
    bool is_signed = false;
    int8_t gpr = -1;   // Register: its number; Memory: the base's, -1 for none
    bool high = false; // Register: AH CH DH BH
    int8_t index = -1; // Memory
    uint8_t scale = 1;
    int8_t segment = 3; // Memory: DS unless overridden or based on BP/SP
    bool address32 = false;
    int64_t value = 0; // Immediate; Memory: the displacement
};

struct Timing {
    How how = How::Fixed;
    bool known = true;
    uint8_t components = 0; // m, when this instruction follows a transfer of control
    uint16_t clocks = 0, taken = 0, per_repeat = 0;
    bool count32 = false; // Repeated: ECX rather than CX
    Operand multiplier;
};

constexpr uint16_t kUntimedClocks = 4;

// The 80386's clocks in real-address mode, by the form of the operands: no memory operand,
// memory as the first (destination) operand, memory as a later (source) operand; 0 where the
// form does not exist. From the clock columns of Intel's 80386 Programmer's Reference Manual
// (1986), chapter 17, and the 80386 data sheet's instruction set clock count summary.
struct Row {
    unsigned id;
    uint8_t reg, mem_first, mem_later;
};
constexpr Row kRows[] = {
    {X86_INS_MOV, 2, 2, 4},
    {X86_INS_MOVZX, 3, 0, 6},
    {X86_INS_MOVSX, 3, 0, 6},
    {X86_INS_LEA, 2, 0, 2},
    {X86_INS_XCHG, 3, 5, 5},
    {X86_INS_ADD, 2, 7, 6},
    {X86_INS_ADC, 2, 7, 6},
    {X86_INS_SUB, 2, 7, 6},
    {X86_INS_SBB, 2, 7, 6},
    {X86_INS_AND, 2, 7, 6},
    {X86_INS_OR, 2, 7, 6},
    {X86_INS_XOR, 2, 7, 6},
    {X86_INS_CMP, 2, 5, 6},
    {X86_INS_TEST, 2, 5, 5},
    {X86_INS_INC, 2, 6, 0},
    {X86_INS_DEC, 2, 6, 0},
    {X86_INS_NEG, 2, 6, 0},
    {X86_INS_NOT, 2, 6, 0},
    {X86_INS_SHL, 3, 7, 0},
    {X86_INS_SAL, 3, 7, 0},
    {X86_INS_SHR, 3, 7, 0},
    {X86_INS_SAR, 3, 7, 0},
    {X86_INS_ROL, 3, 7, 0},
    {X86_INS_ROR, 3, 7, 0},
    {X86_INS_RCL, 9, 10, 0},
    {X86_INS_RCR, 9, 10, 0},
    {X86_INS_SHLD, 3, 7, 0},
    {X86_INS_SHRD, 3, 7, 0},
    {X86_INS_BT, 3, 12, 0}, // BT m, imm: 6 (below)
    {X86_INS_BTS, 6, 13, 0},
    {X86_INS_BTR, 6, 13, 0},
    {X86_INS_BTC, 6, 13, 0},
    {X86_INS_BSF, 10, 0, 10}, // 10 + 3 per bit scanned: the base only
    {X86_INS_BSR, 10, 0, 10},
    {X86_INS_PUSH, 2, 5, 0}, // PUSH sreg 2; PUSH imm 2
    {X86_INS_POP, 4, 5, 0},  // POP sreg 7 (below)
    {X86_INS_PUSHAW, 18, 0, 0},
    {X86_INS_PUSHAL, 18, 0, 0},
    {X86_INS_POPAW, 24, 0, 0},
    {X86_INS_POPAL, 24, 0, 0},
    {X86_INS_PUSHF, 4, 0, 0},
    {X86_INS_PUSHFD, 4, 0, 0},
    {X86_INS_POPF, 5, 0, 0},
    {X86_INS_POPFD, 5, 0, 0},
    {X86_INS_LDS, 0, 0, 7},
    {X86_INS_LES, 0, 0, 7},
    {X86_INS_LFS, 0, 0, 7},
    {X86_INS_LGS, 0, 0, 7},
    {X86_INS_LSS, 0, 0, 7},
    {X86_INS_CBW, 3, 0, 0},
    {X86_INS_CWDE, 3, 0, 0},
    {X86_INS_CWD, 2, 0, 0},
    {X86_INS_CDQ, 2, 0, 0},
    {X86_INS_SETA, 4, 5, 0},
    {X86_INS_SETAE, 4, 5, 0},
    {X86_INS_SETB, 4, 5, 0},
    {X86_INS_SETBE, 4, 5, 0},
    {X86_INS_SETE, 4, 5, 0},
    {X86_INS_SETNE, 4, 5, 0},
    {X86_INS_SETG, 4, 5, 0},
    {X86_INS_SETGE, 4, 5, 0},
    {X86_INS_SETL, 4, 5, 0},
    {X86_INS_SETLE, 4, 5, 0},
    {X86_INS_SETO, 4, 5, 0},
    {X86_INS_SETNO, 4, 5, 0},
    {X86_INS_SETP, 4, 5, 0},
    {X86_INS_SETNP, 4, 5, 0},
    {X86_INS_SETS, 4, 5, 0},
    {X86_INS_SETNS, 4, 5, 0},
    {X86_INS_CLC, 2, 0, 0},
    {X86_INS_STC, 2, 0, 0},
    {X86_INS_CMC, 2, 0, 0},
    {X86_INS_CLD, 2, 0, 0},
    {X86_INS_STD, 2, 0, 0},
    {X86_INS_CLI, 3, 0, 0},
    {X86_INS_STI, 3, 0, 0},
    {X86_INS_LAHF, 2, 0, 0},
    {X86_INS_SAHF, 3, 0, 0},
    {X86_INS_NOP, 3, 0, 0},
    {X86_INS_XLATB, 5, 0, 0},
    {X86_INS_LEAVE, 4, 0, 0},
    {X86_INS_INT, 37, 0, 0}, // to the service and back: the service itself is not counted
    {X86_INS_INT3, 33, 0, 0},
    {X86_INS_HLT, 5, 0, 0},
    {X86_INS_WAIT, 6, 0, 0},
    {X86_INS_BOUND, 0, 0, 10},
    {X86_INS_AAA, 4, 0, 0},
    {X86_INS_AAS, 4, 0, 0},
    {X86_INS_DAA, 4, 0, 0},
    {X86_INS_DAS, 4, 0, 0},
    {X86_INS_AAM, 17, 0, 0},
    {X86_INS_AAD, 19, 0, 0},
    {X86_INS_IN, 13, 0, 0},  // IN from DX; from an immediate port 12
                             // (below)
    {X86_INS_OUT, 11, 0, 0}, // OUT to DX; to an immediate port 10 (below)
    {X86_INS_SMSW, 10, 13, 0},
    {X86_INS_LGDT, 0, 11, 0},
    {X86_INS_LIDT, 0, 11, 0},
};

// Jumps, calls and returns: the clocks when control transfers (before m), by the target's
// form (direct or none, a register, memory), and those of a conditional one that falls through.
struct TransferRow {
    unsigned id;
    uint8_t direct, via_reg, via_mem, not_taken; // not_taken 0: always transfers
};
constexpr TransferRow kTransfers[] = {
    {X86_INS_JMP, 7, 7, 10, 0},     {X86_INS_LJMP, 12, 0, 17, 0}, {X86_INS_CALL, 7, 7, 10, 0},
    {X86_INS_LCALL, 17, 0, 22, 0},  {X86_INS_RET, 10, 0, 0, 0},   {X86_INS_RETF, 18, 0, 0, 0},
    {X86_INS_IRET, 22, 0, 0, 0},    {X86_INS_IRETD, 22, 0, 0, 0}, {X86_INS_JCXZ, 9, 0, 0, 5},
    {X86_INS_JECXZ, 9, 0, 0, 5},    {X86_INS_LOOP, 11, 0, 0, 11}, {X86_INS_LOOPE, 11, 0, 0, 11},
    {X86_INS_LOOPNE, 11, 0, 0, 11}, {X86_INS_INTO, 35, 0, 0, 3},
};
// Every other jump of Capstone's jump group is a Jcc: 7 + m taken, 3 not taken.
constexpr uint8_t kJccTaken = 7, kJccNotTaken = 3;

// String instructions: once, and with a REP prefix its base and its clocks per repetition.
struct StringRow {
    unsigned id;
    uint8_t once, base, per_repeat;
    bool while_equal; // CMPS, SCAS: REPE/REPNE end on the comparison
};
constexpr StringRow kStrings[] = {
    {X86_INS_STOSB, 4, 5, 5, false},   {X86_INS_STOSW, 4, 5, 5, false},
    {X86_INS_STOSD, 4, 5, 5, false},   {X86_INS_MOVSB, 7, 7, 4, false},
    {X86_INS_MOVSW, 7, 7, 4, false},   {X86_INS_MOVSD, 7, 7, 4, false},
    {X86_INS_LODSB, 5, 5, 6, false},   {X86_INS_LODSW, 5, 5, 6, false},
    {X86_INS_LODSD, 5, 5, 6, false},   {X86_INS_CMPSB, 10, 5, 9, true},
    {X86_INS_CMPSW, 10, 5, 9, true},   {X86_INS_CMPSD, 10, 5, 9, true},
    {X86_INS_SCASB, 7, 5, 8, true},    {X86_INS_SCASW, 7, 5, 8, true},
    {X86_INS_SCASD, 7, 5, 8, true},    {X86_INS_INSB, 15, 13, 6, false},
    {X86_INS_INSW, 15, 13, 6, false},  {X86_INS_INSD, 15, 13, 6, false},
    {X86_INS_OUTSB, 14, 12, 5, false}, {X86_INS_OUTSW, 14, 12, 5, false},
    {X86_INS_OUTSD, 14, 12, 5, false},
};

// DIV and IDIV by operand size 8, 16, 32: register, memory.
constexpr uint8_t kDiv[3][2] = {{14, 17}, {22, 25}, {38, 41}};
constexpr uint8_t kIdiv[3][2] = {{19, 22}, {27, 30}, {43, 46}};

int size_index(int bytes) {
    return bytes == 1 ? 0 : bytes == 2 ? 1 : 2;
}

// A general register's number in the encoding, with its width and whether it is a high byte.
bool gpr_of(unsigned reg, int8_t& number, uint8_t& bits, bool& high) {
    static constexpr unsigned k32[] = {X86_REG_EAX, X86_REG_ECX, X86_REG_EDX, X86_REG_EBX,
                                       X86_REG_ESP, X86_REG_EBP, X86_REG_ESI, X86_REG_EDI};
    static constexpr unsigned k16[] = {X86_REG_AX, X86_REG_CX, X86_REG_DX, X86_REG_BX,
                                       X86_REG_SP, X86_REG_BP, X86_REG_SI, X86_REG_DI};
    static constexpr unsigned k8[] = {X86_REG_AL, X86_REG_CL, X86_REG_DL, X86_REG_BL,
                                      X86_REG_AH, X86_REG_CH, X86_REG_DH, X86_REG_BH};
    for (int8_t i = 0; i < 8; ++i) {
        high = false;
        if (reg == k32[i]) return number = i, bits = 32, true;
        if (reg == k16[i]) return number = i, bits = 16, true;
        if (reg == k8[i]) return number = int8_t(i & 3), bits = 8, high = i >= 4, true;
    }
    return false;
}

int8_t segment_of(unsigned reg) {
    static constexpr unsigned kSegments[] = {X86_REG_ES, X86_REG_CS, X86_REG_SS,
                                             X86_REG_DS, X86_REG_FS, X86_REG_GS};
    for (int8_t i = 0; i < 6; ++i)
        if (reg == kSegments[i]) return i;
    return -1;
}

bool is_segment(const cs_x86_op& op) {
    return op.type == X86_OP_REG && segment_of(op.reg) >= 0;
}

// The multiplier of MUL or IMUL: the only operand, the second of two, the immediate of three.
Operand multiplier_of(const cs_x86& x, bool is_signed) {
    Operand m;
    m.is_signed = is_signed;
    if (x.op_count == 0) return m;
    const cs_x86_op& op = x.operands[x.op_count == 3 ? 2 : x.op_count - 1];
    m.bits = uint8_t(op.size * 8);
    if (op.type == X86_OP_IMM) {
        m.kind = Operand::Immediate;
        m.value = op.imm;
    } else if (op.type == X86_OP_REG) {
        uint8_t bits = 0;
        if (gpr_of(op.reg, m.gpr, bits, m.high)) m.kind = Operand::Register;
    } else if (op.type == X86_OP_MEM) {
        m.kind = Operand::Memory;
        uint8_t bits = 0;
        bool high = false;
        int8_t base = -1, index = -1;
        if (op.mem.base != X86_REG_INVALID) gpr_of(op.mem.base, base, bits, high);
        if (op.mem.index != X86_REG_INVALID) gpr_of(op.mem.index, index, bits, high);
        m.gpr = base, m.index = index;
        m.scale = uint8_t(op.mem.scale);
        m.address32 = x.addr_size == 4;
        m.value = op.mem.disp;
        const int8_t seg = segment_of(op.mem.segment);
        m.segment = seg >= 0 ? seg : (base == 4 || base == 5) ? 2 : 3;
    }
    return m;
}

} // namespace

struct Clock386::Impl {
    csh cs = 0;
    bool ok = false;
    cs_insn* insn = nullptr;
    struct Cached {
        uint8_t bytes[16];
        uint32_t size;
        Timing t;
    };
    std::unordered_map<uint32_t, Cached> cache;
    uint64_t clocks = 0, untimed = 0;
    std::vector<uint64_t>* per_address = nullptr;
    void add(uint32_t at, uint64_t c) {
        clocks += c;
        if (per_address && at < per_address->size()) (*per_address)[at] += c;
    }
    // The instruction before: a transfer to resolve, or a repeated string instruction whose
    // next repetitions report themselves at the same address.
    bool pending = false, repeating = false;
    Timing last;
    uint32_t last_linear = 0, last_size = 0;

    Impl() {
        if (cs_open(CS_ARCH_X86, CS_MODE_16, &cs) != CS_ERR_OK) return;
        cs_option(cs, CS_OPT_DETAIL, CS_OPT_ON);
        insn = cs_malloc(cs);
        ok = insn != nullptr;
    }
    ~Impl() {
        if (insn) cs_free(insn, 1);
        if (cs) cs_close(&cs);
    }

    Timing decode(const uint8_t* code, uint32_t size);
    uint32_t resolve(const Operand& m, Cpu386& cpu) const;
};

Timing Clock386::Impl::decode(const uint8_t* code, uint32_t size) {
    Timing t;
    const uint8_t* p = code;
    size_t left = size;
    uint64_t at = 0;
    if (!cs_disasm_iter(cs, &p, &left, &at, insn)) {
        t.known = false, t.clocks = kUntimedClocks, t.components = uint8_t(size);
        return t;
    }
    const cs_x86& x = insn->detail->x86;
    // m: every byte one component, but the displacement and the immediate one each.
    int parts = int(insn->size);
    if (x.encoding.disp_size > 1) parts -= x.encoding.disp_size - 1;
    if (x.encoding.imm_size > 1) parts -= x.encoding.imm_size - 1;
    t.components = uint8_t(parts);
    const unsigned id = insn->id;

    int mem = -1; // the memory operand's position
    for (int i = 0; i < x.op_count; ++i)
        if (x.operands[i].type == X86_OP_MEM) mem = i;
    const int two_registers = mem >= 0 && x.operands[mem].mem.base != X86_REG_INVALID &&
                              x.operands[mem].mem.index != X86_REG_INVALID;

    for (const TransferRow& r : kTransfers)
        if (r.id == id) {
            const bool via_reg = x.op_count > 0 && x.operands[0].type == X86_OP_REG;
            t.how = r.not_taken ? How::Conditional : How::Transfer;
            t.taken = uint16_t((mem >= 0  ? r.via_mem + two_registers
                                : via_reg ? r.via_reg
                                          : r.direct));
            t.clocks = r.not_taken;
            return t;
        }
    if (cs_insn_group(cs, insn, X86_GRP_JUMP)) {
        t.how = How::Conditional, t.taken = kJccTaken, t.clocks = kJccNotTaken;
        return t;
    }
    for (const StringRow& r : kStrings)
        if (r.id == id) {
            const uint8_t rep = x.prefix[0];
            if (rep == X86_PREFIX_REP || rep == X86_PREFIX_REPNE) {
                t.how = r.while_equal ? How::RepeatedWhile : How::Repeated;
                t.clocks = r.base, t.per_repeat = r.per_repeat;
                t.count32 = x.addr_size == 4;
            } else {
                t.clocks = r.once;
            }
            return t;
        }
    if (id == X86_INS_MUL || id == X86_INS_IMUL) {
        t.how = How::Multiply;
        t.multiplier = multiplier_of(x, id == X86_INS_IMUL);
        if (t.multiplier.kind == Operand::None) t.known = false, t.how = How::Fixed;
        t.clocks = uint16_t(two_registers); // beside the early-out clocks
        if (!t.known) t.clocks = kUntimedClocks;
        return t;
    }
    if (id == X86_INS_DIV || id == X86_INS_IDIV) {
        const auto& table = id == X86_INS_DIV ? kDiv : kIdiv;
        const int bytes = x.op_count > 0 ? x.operands[x.op_count - 1].size : 2;
        t.clocks = uint16_t(table[size_index(bytes)][mem >= 0] + two_registers);
        return t;
    }
    if (id == X86_INS_ENTER) {
        const int level = x.op_count > 1 ? int(x.operands[1].imm & 31) : 0;
        t.clocks = uint16_t(level == 0 ? 10 : level == 1 ? 12 : 15 + 4 * (level - 1));
        return t;
    }
    for (const Row& r : kRows)
        if (r.id == id) {
            uint8_t c = mem < 0 ? r.reg : mem == 0 ? r.mem_first : r.mem_later;
            // The forms the table's columns do not tell apart.
            if (id == X86_INS_MOV && x.op_count == 2 && is_segment(x.operands[0]))
                c = mem >= 0 ? 5 : 2; // MOV sreg, r/m: real mode
            if (id == X86_INS_POP && x.op_count == 1 && is_segment(x.operands[0])) c = 7;
            if (id == X86_INS_BT && mem == 0 && x.operands[1].type == X86_OP_IMM) c = 6;
            if ((id == X86_INS_BTS || id == X86_INS_BTR || id == X86_INS_BTC) && mem == 0 &&
                x.operands[1].type == X86_OP_IMM)
                c = 8;
            if ((id == X86_INS_IN || id == X86_INS_OUT) && x.op_count == 2 &&
                (x.operands[0].type == X86_OP_IMM || x.operands[1].type == X86_OP_IMM))
                c = uint8_t(c - 1);
            if (c == 0) break;
            t.clocks = uint16_t(c + two_registers);
            return t;
        }
    t.known = false, t.clocks = kUntimedClocks;
    return t;
}

uint32_t Clock386::Impl::resolve(const Operand& m, Cpu386& cpu) const {
    switch (m.kind) {
    case Operand::Immediate:
        return uint32_t(m.value);
    case Operand::Register: {
        const uint32_t v = cpu.gpr(m.gpr);
        return m.high ? v >> 8 : v;
    }
    case Operand::Memory: {
        uint32_t offset = uint32_t(m.value);
        if (m.gpr >= 0) offset += cpu.gpr(m.gpr);
        if (m.index >= 0) offset += cpu.gpr(m.index) * m.scale;
        if (!m.address32) offset &= 0xFFFF;
        return cpu.load((uint32_t(cpu.sreg(m.segment)) << 4) + offset, m.bits / 8);
    }
    case Operand::None:
        break;
    }
    return 0;
}

Clock386::Clock386() : impl_(std::make_unique<Impl>()) {}
Clock386::~Clock386() = default;

bool Clock386::available() const {
    return impl_->ok;
}

void Clock386::attribute(std::vector<uint64_t>* per_address) {
    impl_->per_address = per_address;
}

void Clock386::begin() {
    impl_->clocks = impl_->untimed = 0;
    impl_->pending = impl_->repeating = false;
}

void Clock386::step(uint32_t linear, const uint8_t* code, uint32_t size, Cpu386& cpu) {
    Impl& s = *impl_;
    if (!s.ok) return;
    if (s.repeating && linear == s.last_linear) {
        // One more repetition: counted already for REP, counted now for REPE/REPNE.
        if (s.last.how == How::RepeatedWhile) s.add(linear, s.last.per_repeat);
        return;
    }
    if (size > 15) size = 15;
    auto it = s.cache.find(linear);
    if (it == s.cache.end() || it->second.size != size ||
        std::memcmp(it->second.bytes, code, size) != 0) {
        Impl::Cached c{};
        std::memcpy(c.bytes, code, size);
        c.size = size;
        c.t = s.decode(code, size);
        it = s.cache.insert_or_assign(linear, c).first;
    }
    const Timing& t = it->second.t;
    if (s.pending) {
        const bool taken = s.last.how == How::Transfer || linear != s.last_linear + s.last_size;
        s.add(s.last_linear, taken ? s.last.taken + t.components : s.last.clocks);
    }
    s.pending = t.how == How::Transfer || t.how == How::Conditional;
    s.repeating = t.how == How::Repeated || t.how == How::RepeatedWhile;
    s.last = t;
    s.last_linear = linear, s.last_size = size;
    if (!t.known) ++s.untimed;
    switch (t.how) {
    case How::Fixed:
        s.add(linear, t.clocks);
        break;
    case How::Transfer:
    case How::Conditional:
        break; // when the next instruction shows whether it transferred
    case How::Repeated: {
        const uint32_t count = t.count32 ? cpu.gpr(1) : cpu.gpr(1) & 0xFFFF;
        s.add(linear, t.clocks + uint64_t(t.per_repeat) * count);
        break;
    }
    case How::RepeatedWhile: {
        const uint32_t count = t.count32 ? cpu.gpr(1) : cpu.gpr(1) & 0xFFFF;
        s.add(linear, t.clocks + (count != 0 ? t.per_repeat : 0));
        if (count == 0) s.repeating = false;
        break;
    }
    case How::Multiply:
        s.add(linear,
              multiply_clocks_386(s.resolve(t.multiplier, cpu), t.multiplier.bits,
                                  t.multiplier.is_signed, t.multiplier.kind == Operand::Memory) +
                  t.clocks);
        break;
    }
}

void Clock386::finish(const uint8_t* code, uint32_t size) {
    Impl& s = *impl_;
    if (!s.ok || !s.pending) return;
    Timing t = s.decode(code, size > 15 ? 15 : size);
    s.add(s.last_linear, s.last.taken + t.components);
    s.pending = false;
}

uint64_t Clock386::clocks() const {
    return impl_->clocks;
}

uint64_t Clock386::untimed() const {
    return impl_->untimed;
}

#else // no Capstone: no decoder, no clocks

struct Clock386::Impl {};

Clock386::Clock386() : impl_(std::make_unique<Impl>()) {}
Clock386::~Clock386() = default;
bool Clock386::available() const {
    return false;
}
void Clock386::begin() {}
void Clock386::attribute(std::vector<uint64_t>*) {}
void Clock386::step(uint32_t, const uint8_t*, uint32_t, Cpu386&) {}
void Clock386::finish(const uint8_t*, uint32_t) {}
uint64_t Clock386::clocks() const {
    return 0;
}
uint64_t Clock386::untimed() const {
    return 0;
}

#endif

} // namespace pc98::sim
