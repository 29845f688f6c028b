// A self-contained SHA-256 (FIPS 180-4) over a byte stream, so that the body table's digest is computed from the
// very bytes that are built into the program, without a crypto package.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes given to Update collect in a 64-byte block, and each time it fills, Compress folds it into
// the eight-word running state. Input may therefore come in pieces of any size: only the order of
// the bytes matters, not how the calls divide them. FinishHex sends its padding through the same
// Update, so the last block takes the same path as the others. One object hashes one message, as
// nothing sets the state back to its starting words.
class FSha256
{
public:
    void Update(const void* Data, std::size_t Size)
    {
        const auto* Bytes = static_cast<const std::uint8_t*>(Data);
        for (std::size_t Index = 0; Index < Size; ++Index)
        {
            Block[BlockFill++] = Bytes[Index];
            if (BlockFill == 64)
            {
                Compress();
                BlockFill = 0;
            }
        }
        BitLength += static_cast<std::uint64_t>(Size) * 8;
    }

    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string FinishHex()
    {
        // Taken before the padding, because Update counts the padding bytes in BitLength too.
        const std::uint64_t Length = BitLength;
        const std::uint8_t Marker = 0x80;
        Update(&Marker, 1);
        const std::uint8_t Zero = 0;
        // Leaves exactly 8 bytes for the length. After a 3-byte message and the marker the fill is
        // 4, so 52 zeros follow; after 60 bytes it is 61, so 3 zeros complete that block and 56
        // more go into a new one.
        while (BlockFill != 56)
        {
            Update(&Zero, 1);
        }
        std::uint8_t LengthBytes[8];
        for (int Index = 0; Index < 8; ++Index)
        {
            LengthBytes[Index] = static_cast<std::uint8_t>(Length >> (56 - 8 * Index));
        }
        // Brings the fill from 56 to 64, which makes Update run the last Compress; State is final
        // only after this.
        Update(LengthBytes, 8);
        static constexpr char Digits[] = "0123456789abcdef";
        std::string Hex;
        for (const std::uint32_t Word : State)
        {
            for (int Shift = 28; Shift >= 0; Shift -= 4)
            {
                Hex.push_back(Digits[(Word >> Shift) & 0xF]);
            }
        }
        return Hex;
    }

private:
    // Bits must be 1 to 31, since a shift by 32 is undefined for a 32-bit value.
    static std::uint32_t Rotate(std::uint32_t Value, int Bits) { return (Value >> Bits) | (Value << (32 - Bits)); }

    void Compress()
    {
        static constexpr std::uint32_t K[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::uint32_t W[64];
        for (int Index = 0; Index < 16; ++Index)
        {
            // Big-endian whatever the host's byte order: bytes 61 62 63 80 (hex) give 0x61626380.
            W[Index] = (std::uint32_t{Block[4 * Index]} << 24) | (std::uint32_t{Block[4 * Index + 1]} << 16) |
                       (std::uint32_t{Block[4 * Index + 2]} << 8) | std::uint32_t{Block[4 * Index + 3]};
        }
        for (int Index = 16; Index < 64; ++Index)
        {
            const std::uint32_t S0 = Rotate(W[Index - 15], 7) ^ Rotate(W[Index - 15], 18) ^ (W[Index - 15] >> 3);
            const std::uint32_t S1 = Rotate(W[Index - 2], 17) ^ Rotate(W[Index - 2], 19) ^ (W[Index - 2] >> 10);
            W[Index] = W[Index - 16] + S0 + W[Index - 7] + S1;
        }
        std::array<std::uint32_t, 8> H = State;
        for (int Index = 0; Index < 64; ++Index)
        {
            const std::uint32_t S1 = Rotate(H[4], 6) ^ Rotate(H[4], 11) ^ Rotate(H[4], 25);
            const std::uint32_t Choice = (H[4] & H[5]) ^ (~H[4] & H[6]);
            const std::uint32_t T1 = H[7] + S1 + Choice + K[Index] + W[Index];
            const std::uint32_t S0 = Rotate(H[0], 2) ^ Rotate(H[0], 13) ^ Rotate(H[0], 22);
            const std::uint32_t Majority = (H[0] & H[1]) ^ (H[0] & H[2]) ^ (H[1] & H[2]);
            const std::uint32_t T2 = S0 + Majority;
            // The right-hand side is built in full from the old H before it is assigned, so no
            // word is overwritten too early.
            H = {T1 + T2, H[0], H[1], H[2], H[3] + T1, H[4], H[5], H[6]};
        }
        for (int Index = 0; Index < 8; ++Index)
        {
            // Adding to the old state, modulo 2^32, chains each block to those before it.
            State[Index] += H[Index];
        }
    }

    std::array<std::uint32_t, 8> State = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t Block[64] = {};
    // Between calls this stays within 0 to 63, as a full block is compressed at once.
    std::size_t BlockFill = 0;
    std::uint64_t BitLength = 0;
};
