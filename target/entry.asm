; The machine-code frame of the real image: what runs between the host's far call and the C++
; procedure of the entry, and between the driver and the software interrupts.
;
; Every slot of the header (init_driver at 0x00DB, the entries at their EntryTable offsets, see
; the generated stubs.inc) pushes its number N and jumps to pc98_common_entry, which
;   1. saves the host's registers on the host stack (PUSHAD, then DS), so that EBX, ECX, ESI,
;      EDI, EBP and DS come back whole, upper halves included, and clears DF;
;   2. copies the entry's argument words (pc98_arg_words[N + 1], frame/far_call.h) from the host
;      stack, from the last argument on, to pc98_real_args: each argument is then read once, from
;      the image's own data;
;   3. sets DS = ES = SS = CS (the image is one segment: code, data, private stack), switches to
;      the private stack at pc98_stack_top and keeps the host's GS (FS is never loaded);
;   4. calls pc98_real_call(N + 1), which runs the entry's thunk and returns DX:AX in EAX;
;   5. back on the host stack, puts AX and DX into the saved EAX and EDX, restores the rest and
;      leaves through the header's far-return stub for the entry's argument bytes (RETF n).
; The C++ code reaches everything outside the image through GS, each access loading the
; segment it needs (pc98gfx/platform.h), with offsets below 64 KiB. Nothing here or there
; switches modes, loads a descriptor or runs a privileged instruction: the image runs the same in
; real mode and in virtual-8086 mode under a memory manager. It needs a 386 (32-bit registers,
; FS and GS).
;
; pc98_real_int21 and pc98_real_int18 (void f(Regs*), cdecl, called from 32-bit operand-size code)
; load the registers of a Regs record, issue INT 21h or INT 18h, and store the registers and the
; carry flag back.

bits 16

%include "stubs.inc"

extern pc98_real_call
extern pc98_real_args
extern pc98_arg_words
extern pc98_stack_top

; Regs record (include/pc98gfx/platform.h, checked in target/runtime.cpp).
REGS_AX equ 0
REGS_BX equ 2
REGS_CX equ 4
REGS_DX equ 6
REGS_SI equ 8
REGS_DI equ 10
REGS_DS equ 12
REGS_ES equ 14
REGS_CARRY equ 16

; The host stack after PUSHAD and PUSH DS, from BP = SP.
FRAME_EDX equ 20
FRAME_EAX equ 28
FRAME_NUMBER equ 34
FRAME_RETURN equ 36 ; the host's return address: IP, then CS, then the arguments
FRAME_ARGS equ FRAME_RETURN + 4

section .text16

global pc98_common_entry
pc98_common_entry:
    push ds
    pushad
    cld
    mov bp, sp
    mov ax, cs
    mov es, ax
    mov bx, [bp + FRAME_NUMBER]
    inc bx                           ; init_driver (-1) is the tables' first entry
    movzx cx, byte [cs:pc98_arg_words + bx]
    lea si, [bp + FRAME_ARGS]        ; 16-bit: SI wraps within the host's stack segment
    mov di, pc98_real_args
    mov dx, ss                       ; not through the host stack: only the frame is the call's
    mov ds, dx
    rep movsw
    mov ds, ax
    mov [pc98_host_ss], ss
    mov [pc98_host_sp], sp
    mov [pc98_host_gs], gs
    mov ss, ax
    mov esp, pc98_stack_top          ; right after MOV SS: no interrupt between the two
    movzx eax, bx
    call dword pc98_real_call        ; keeps EBX
    mov gs, [pc98_host_gs]
    mov ss, [pc98_host_ss]
    mov sp, [pc98_host_sp]           ; right after MOV SS
    mov bp, sp
    mov [bp + FRAME_EAX], ax
    shr eax, 16
    mov [bp + FRAME_EDX], ax
    add bx, bx
    mov bx, [cs:pc98_return_stubs + bx]
    mov [bp + FRAME_NUMBER], bx
    popad
    pop ds
    ret                              ; near: to the far-return stub, which removes the arguments

%macro REAL_INT 1
global pc98_real_int%1
pc98_real_int%1:
    push ebp
    push ebx
    push esi
    push edi
    mov ebp, [esp + 20]              ; the Regs record
    push ebp
    mov bx, [ebp + REGS_BX]
    mov cx, [ebp + REGS_CX]
    mov dx, [ebp + REGS_DX]
    mov si, [ebp + REGS_SI]
    mov di, [ebp + REGS_DI]
    mov es, [ebp + REGS_ES]
    mov ax, [ebp + REGS_AX]
    mov ds, [ebp + REGS_DS]          ; EBP addresses through SS, which stays the image's
    int 0x%1
    pushf
    push ds
    mov bp, sp
    mov ebp, [bp + 4]                ; the Regs record again
    mov [ebp + REGS_AX], ax
    mov [ebp + REGS_BX], bx
    mov [ebp + REGS_CX], cx
    mov [ebp + REGS_DX], dx
    mov [ebp + REGS_SI], si
    mov [ebp + REGS_DI], di
    mov [ebp + REGS_ES], es
    pop ax
    mov [ebp + REGS_DS], ax
    pop ax
    and al, 1
    mov [ebp + REGS_CARRY], al
    add sp, 4
    mov ax, cs
    mov ds, ax
    mov es, ax
    cld
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret
%endmacro

REAL_INT 21
REAL_INT 18

section .data16 progbits alloc noexec write align=16

pc98_host_ss: dw 0
pc98_host_sp: dw 0
pc98_host_gs: dw 0


section .note.GNU-stack noalloc noexec nowrite progbits
