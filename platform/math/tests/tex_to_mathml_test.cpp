// The converter's output for formulas as people write them in READMEs, notes
// and papers, and for malformed input. Expected MathML is written out in full
// (without the `math` wrapper, which every case checks separately).
#include <gtest/gtest.h>

#include <pthread.h>
#include <string>

#include "platform_math/tex_to_mathml.h"

namespace ostrel::platform::math {
namespace {

constexpr bool B = true;   // display (block) math
constexpr bool I = false;  // inline math

struct Case {
  bool block;
  const char* tex;
  const char* mathml;
};

const Case
    cases
        [] =
            {
                {I, R"(x)", R"(<mi>x</mi>)"},
                {I, R"(42)", R"(<mn>42</mn>)"},
                {I, R"(3.14)", R"(<mn>3.14</mn>)"},
                {I, R"(x+y)", R"(<mi>x</mi><mo>+</mo><mi>y</mi>)"},
                {I, R"(a-b)", R"(<mi>a</mi><mo>−</mo><mi>b</mi>)"},
                {I, R"(a*b)", R"(<mi>a</mi><mo>∗</mo><mi>b</mi>)"},
                {I, R"(a=b)", R"(<mi>a</mi><mo>=</mo><mi>b</mi>)"},
                {I, R"(x<y)", R"(<mi>x</mi><mo>&lt;</mo><mi>y</mi>)"},
                {I, R"(x>y)", R"(<mi>x</mi><mo>&gt;</mo><mi>y</mi>)"},
                {I, R"(f(x))",
                 R"(<mi>f</mi><mo stretchy="false">(</mo><mi>x</mi><mo stretchy="false">)</mo>)"},
                {I, R"([a,b])",
                 R"(<mo stretchy="false">[</mo><mi>a</mi><mo>,</mo><mi>b</mi><mo stretchy="false">]</mo>)"},
                {I, R"(|x|)", R"(<mo stretchy="false">|</mo><mi>x</mi><mo stretchy="false">|</mo>)"},
                {I, R"(x')", R"(<msup><mi>x</mi><mo>′</mo></msup>)"},
                {I, R"(f''(x))",
                 R"(<msup><mi>f</mi><mo>″</mo></msup><mo stretchy="false">(</mo><mi>x</mi><mo stretchy="false">)</mo>)"},
                {I, R"(x^2)", R"(<msup><mi>x</mi><mn>2</mn></msup>)"},
                {I, R"(x_i)", R"(<msub><mi>x</mi><mi>i</mi></msub>)"},
                {I, R"(x_i^2)", R"(<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>)"},
                {I, R"(x^{2n})", R"(<msup><mi>x</mi><mrow><mn>2</mn><mi>n</mi></mrow></msup>)"},
                {I, R"(x_{i,j})", R"(<msub><mi>x</mi><mrow><mi>i</mi><mo>,</mo><mi>j</mi></mrow></msub>)"},
                {I, R"(e^{i\pi})", R"(<msup><mi>e</mi><mrow><mi>i</mi><mi>π</mi></mrow></msup>)"},
                {I, R"(2^{2^x})", R"(<msup><mn>2</mn><msup><mn>2</mn><mi>x</mi></msup></msup>)"},
                {I, R"(x^2_i)", R"(<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup>)"},
                {I, R"({}^{14}C)", R"(<msup><mrow></mrow><mn>14</mn></msup><mi>C</mi>)"},
                {I, R"(^2)", R"(<msup><mrow></mrow><mn>2</mn></msup>)"},
                {I, R"(x'^2)", R"(<msup><mi>x</mi><mrow><mo>′</mo><mn>2</mn></mrow></msup>)"},
                {I, R"(\frac{a}{b})", R"(<mfrac><mi>a</mi><mi>b</mi></mfrac>)"},
                {I, R"(\frac12)", R"(<mfrac><mn>1</mn><mn>2</mn></mfrac>)"},
                {I, R"(\dfrac{a}{b})",
                 R"(<mstyle displaystyle="true"><mfrac><mi>a</mi><mi>b</mi></mfrac></mstyle>)"},
                {B, R"(\tfrac{a}{b})",
                 R"(<mstyle displaystyle="false"><mfrac><mi>a</mi><mi>b</mi></mfrac></mstyle>)"},
                {I, R"(\binom{n}{k})",
                 R"(<mrow><mo>(</mo><mfrac linethickness="0"><mi>n</mi><mi>k</mi></mfrac><mo>)</mo></mrow>)"},
                {B, R"(\frac{1}{1+\frac{1}{x}})",
                 R"(<mfrac><mn>1</mn><mrow><mn>1</mn><mo>+</mo><mfrac><mn>1</mn><mi>x</mi></mfrac></mrow></mfrac>)"},
                {I, R"(\cfrac{1}{2})",
                 R"(<mstyle displaystyle="true"><mfrac><mn>1</mn><mn>2</mn></mfrac></mstyle>)"},
                {I, R"(\sqrt{x})", R"(<msqrt><mi>x</mi></msqrt>)"},
                {I, R"(\sqrt[3]{x})", R"(<mroot><mi>x</mi><mn>3</mn></mroot>)"},
                {I, R"(\sqrt{x+1})", R"(<msqrt><mi>x</mi><mo>+</mo><mn>1</mn></msqrt>)"},
                {I, R"(\sqrt{\frac{a}{b}})", R"(<msqrt><mfrac><mi>a</mi><mi>b</mi></mfrac></msqrt>)"},
                {I, R"(\sqrt[n]{a+b})",
                 R"(<mroot><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mi>n</mi></mroot>)"},
                {I, R"(\sum_{i=1}^n i)",
                 R"(<msubsup><mo>∑</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></msubsup><mi>i</mi>)"},
                {B, R"(\sum_{i=1}^n i)",
                 R"(<munderover><mo>∑</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover><mi>i</mi>)"},
                {B, R"(\sum\nolimits_{i} a_i)",
                 R"(<msub><mo>∑</mo><mi>i</mi></msub><msub><mi>a</mi><mi>i</mi></msub>)"},
                {I, R"(\sum\limits_{i=1}^n a_i)",
                 R"(<munderover><mo movablelimits="false">∑</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover><msub><mi>a</mi><mi>i</mi></msub>)"},
                {B, R"(\prod_{k} p_k)",
                 R"(<munder><mo>∏</mo><mi>k</mi></munder><msub><mi>p</mi><mi>k</mi></msub>)"},
                {B, R"(\int_0^1 f(x)\,dx)",
                 R"(<msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup><mi>f</mi><mo stretchy="false">(</mo><mi>x</mi><mo stretchy="false">)</mo><mspace width="0.167em"></mspace><mi>d</mi><mi>x</mi>)"},
                {B, R"(\int\limits_0^1 x)",
                 R"(<munderover><mo>∫</mo><mn>0</mn><mn>1</mn></munderover><mi>x</mi>)"},
                {I, R"(\iint_D f)", R"(<msub><mo>∬</mo><mi>D</mi></msub><mi>f</mi>)"},
                {I, R"(\oint_C \omega)", R"(<msub><mo>∮</mo><mi>C</mi></msub><mi>ω</mi>)"},
                {B, R"(\lim_{x \to 0} \frac{\sin x}{x})",
                 R"(<munder><mi>lim</mi><mrow><mi>x</mi><mo>→</mo><mn>0</mn></mrow></munder><mo>⁡</mo><mfrac><mrow><mi>sin</mi><mo>⁡</mo><mi>x</mi></mrow><mi>x</mi></mfrac>)"},
                {I, R"(\lim_{n\to\infty} a_n)",
                 R"(<msub><mi>lim</mi><mrow><mi>n</mi><mo>→</mo><mi>∞</mi></mrow></msub><mo>⁡</mo><msub><mi>a</mi><mi>n</mi></msub>)"},
                {B, R"(\max_{x} f(x))",
                 R"(<munder><mi>max</mi><mi>x</mi></munder><mo>⁡</mo><mi>f</mi><mo stretchy="false">(</mo><mi>x</mi><mo stretchy="false">)</mo>)"},
                {I, R"(\bigcup_{i} A_i)",
                 R"(<msub><mo>⋃</mo><mi>i</mi></msub><msub><mi>A</mi><mi>i</mi></msub>)"},
                {B, R"(\bigoplus_{k=1}^{n} V_k)",
                 R"(<munderover><mo>⨁</mo><mrow><mi>k</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi></munderover><msub><mi>V</mi><mi>k</mi></msub>)"},
                {I, R"(\left( x \right))",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">(</mo><mi>x</mi><mo fence="true" form="postfix" stretchy="true">)</mo></mrow>)"},
                {I, R"(\left[ \frac{a}{b} \right])",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">[</mo><mfrac><mi>a</mi><mi>b</mi></mfrac><mo fence="true" form="postfix" stretchy="true">]</mo></mrow>)"},
                {I, R"(\left\{ x \right\})",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">{</mo><mi>x</mi><mo fence="true" form="postfix" stretchy="true">}</mo></mrow>)"},
                {I, R"(\left. \frac{df}{dx} \right|_{x=0})",
                 R"(<msub><mrow><mfrac><mrow><mi>d</mi><mi>f</mi></mrow><mrow><mi>d</mi><mi>x</mi></mrow></mfrac><mo fence="true" form="postfix" stretchy="true">|</mo></mrow><mrow><mi>x</mi><mo>=</mo><mn>0</mn></mrow></msub>)"},
                {I, R"(\left\langle u, v \right\rangle)",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">⟨</mo><mi>u</mi><mo>,</mo><mi>v</mi><mo fence="true" form="postfix" stretchy="true">⟩</mo></mrow>)"},
                {I, R"(\left\lfloor x \right\rfloor)",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">⌊</mo><mi>x</mi><mo fence="true" form="postfix" stretchy="true">⌋</mo></mrow>)"},
                {I, R"(\left\lceil x \right\rceil)",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">⌈</mo><mi>x</mi><mo fence="true" form="postfix" stretchy="true">⌉</mo></mrow>)"},
                {I, R"(\left( a \middle| b \right))",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">(</mo><mi>a</mi><mo fence="true" form="infix" stretchy="true">|</mo><mi>b</mi><mo fence="true" form="postfix" stretchy="true">)</mo></mrow>)"},
                {I, R"(\left\| v \right\|)",
                 R"(<mrow><mo fence="true" form="prefix" stretchy="true">‖</mo><mi>v</mi><mo fence="true" form="postfix" stretchy="true">‖</mo></mrow>)"},
                {I, R"(\big( x \big))",
                 R"(<mo minsize="1.2em" maxsize="1.2em" stretchy="true">(</mo><mi>x</mi><mo minsize="1.2em" maxsize="1.2em" stretchy="true">)</mo>)"},
                {I, R"(\Big[ x \Big])",
                 R"(<mo minsize="1.623em" maxsize="1.623em" stretchy="true">[</mo><mi>x</mi><mo minsize="1.623em" maxsize="1.623em" stretchy="true">]</mo>)"},
                {I, R"(\bigg\{ x \bigg\})",
                 R"(<mo minsize="2.047em" maxsize="2.047em" stretchy="true">{</mo><mi>x</mi><mo minsize="2.047em" maxsize="2.047em" stretchy="true">}</mo>)"},
                {I, R"(\Bigg| x \Bigg|)",
                 R"(<mo minsize="2.470em" maxsize="2.470em" stretchy="true">|</mo><mi>x</mi><mo minsize="2.470em" maxsize="2.470em" stretchy="true">|</mo>)"},
                {I, R"(\bigl( x \bigr))",
                 R"(<mo minsize="1.2em" maxsize="1.2em" stretchy="true">(</mo><mi>x</mi><mo minsize="1.2em" maxsize="1.2em" stretchy="true">)</mo>)"},
                {B, R"(\begin{matrix} a & b \\ c & d \end{matrix})",
                 R"(<mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable>)"},
                {B, R"(\begin{pmatrix} 1 & 0 \\ 0 & 1 \end{pmatrix})",
                 R"(<mrow><mo>(</mo><mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>0</mn></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mn>1</mn></mtd></mtr></mtable><mo>)</mo></mrow>)"},
                {B, R"(\begin{bmatrix} a & b \\ c & d \end{bmatrix})",
                 R"(<mrow><mo>[</mo><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable><mo>]</mo></mrow>)"},
                {B, R"(\begin{vmatrix} a & b \\ c & d \end{vmatrix})",
                 R"(<mrow><mo>|</mo><mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd><mtd><mi>d</mi></mtd></mtr></mtable><mo>|</mo></mrow>)"},
                {B, R"(\begin{Vmatrix} x \end{Vmatrix})",
                 R"(<mrow><mo>‖</mo><mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable><mo>‖</mo></mrow>)"},
                {B, R"(\begin{Bmatrix} x \end{Bmatrix})",
                 R"(<mrow><mo>{</mo><mtable><mtr><mtd><mi>x</mi></mtd></mtr></mtable><mo>}</mo></mrow>)"},
                {B, R"(\begin{cases} 1 & x > 0 \\ 0 & \text{otherwise} \end{cases})", R"(<mrow><mo>{</mo><mtable columnalign="left left"><mtr><mtd><mn>1</mn></mtd><mtd><mrow><mi>x</mi><mo>&gt;</mo><mn>0</mn></mrow></mtd></mtr><mtr><mtd><mn>0</mn></mtd><mtd><mtext>otherwise</mtext></mtd></mtr></mtable></mrow>)"},
                {B, R"(\begin{aligned} a &= b \\ c &= d \end{aligned})",
                 R"(<mtable columnalign="right left" columnspacing="0em" displaystyle="true"><mtr><mtd><mi>a</mi></mtd><mtd><mrow><mo>=</mo><mi>b</mi></mrow></mtd></mtr><mtr><mtd><mi>c</mi></mtd><mtd><mrow><mo>=</mo><mi>d</mi></mrow></mtd></mtr></mtable>)"},
                {B, R"(\begin{align*} x &= 1 \end{align*})",
                 R"(<mtable columnalign="right left" columnspacing="0em" displaystyle="true"><mtr><mtd><mi>x</mi></mtd><mtd><mrow><mo>=</mo><mn>1</mn></mrow></mtd></mtr></mtable>)"},
                {B, R"(\begin{gathered} a \\ b \end{gathered})",
                 R"(<mtable displaystyle="true"><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><mi>b</mi></mtd></mtr></mtable>)"},
                {B, R"(\begin{array}{lcr} a & b & c \end{array})",
                 R"(<mtable columnalign="left center right"><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd><mtd><mi>c</mi></mtd></mtr></mtable>)"},
                {B, R"(\begin{array}{c|c} 1 & 2 \\ 3 & 4 \\ \end{array})",
                 R"(<mtable columnalign="center center"><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr><mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable>)"},
                {B, R"(\begin{pmatrix} a \\ b \end{pmatrix})",
                 R"(<mrow><mo>(</mo><mtable><mtr><mtd><mi>a</mi></mtd></mtr><mtr><mtd><mi>b</mi></mtd></mtr></mtable><mo>)</mo></mrow>)"},
                {I, R"(\hat{x})", R"(<mover accent="true"><mi>x</mi><mo stretchy="false">^</mo></mover>)"},
                {I, R"(\widehat{xy})",
                 R"(<mover accent="true"><mrow><mi>x</mi><mi>y</mi></mrow><mo stretchy="true">^</mo></mover>)"},
                {I, R"(\bar{x})", R"(<mover accent="true"><mi>x</mi><mo stretchy="false">¯</mo></mover>)"},
                {I, R"(\overline{AB})",
                 R"(<mover accent="true"><mrow><mi>A</mi><mi>B</mi></mrow><mo>‾</mo></mover>)"},
                {I, R"(\vec{v})", R"(<mover accent="true"><mi>v</mi><mo stretchy="false">→</mo></mover>)"},
                {I, R"(\overrightarrow{AB})",
                 R"(<mover accent="true"><mrow><mi>A</mi><mi>B</mi></mrow><mo>→</mo></mover>)"},
                {I, R"(\tilde{n})", R"(<mover accent="true"><mi>n</mi><mo stretchy="false">˜</mo></mover>)"},
                {I, R"(\widetilde{abc})",
                 R"(<mover accent="true"><mrow><mi>a</mi><mi>b</mi><mi>c</mi></mrow><mo stretchy="true">˜</mo></mover>)"},
                {I, R"(\dot{x})", R"(<mover accent="true"><mi>x</mi><mo>˙</mo></mover>)"},
                {I, R"(\ddot{x})", R"(<mover accent="true"><mi>x</mi><mo>¨</mo></mover>)"},
                {I, R"(\acute{e})", R"(<mover accent="true"><mi>e</mi><mo>´</mo></mover>)"},
                {I, R"(\check{c})", R"(<mover accent="true"><mi>c</mi><mo>ˇ</mo></mover>)"},
                {I, R"(\breve{u})", R"(<mover accent="true"><mi>u</mi><mo>˘</mo></mover>)"},
                {I, R"(\underline{x})", R"(<munder accentunder="true"><mi>x</mi><mo>_</mo></munder>)"},
                {I, R"(\underbrace{a+b}_{2})",
                 R"(<munder><munder accentunder="true"><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo>⏟</mo></munder><mn>2</mn></munder>)"},
                {I, R"(\overbrace{a+b}^{n})",
                 R"(<mover><mover accent="true"><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo>⏞</mo></mover><mi>n</mi></mover>)"},
                {I, R"(\underbrace{x})", R"(<munder accentunder="true"><mi>x</mi><mo>⏟</mo></munder>)"},
                {I, R"(\text{if } x)", R"(<mtext>if&#xA0;</mtext><mi>x</mi>)"},
                {I, R"(\text{a<b})", R"(<mtext>a&lt;b</mtext>)"},
                {I, R"(\mathrm{d}x)", R"(<mi mathvariant="normal">d</mi><mi>x</mi>)"},
                {I, R"(\mathbf{v})", R"(<mi mathvariant="bold">v</mi>)"},
                {I, R"(\mathit{A})", R"(<mi mathvariant="italic">A</mi>)"},
                {I, R"(\mathbb{R})", R"(<mi mathvariant="double-struck">R</mi>)"},
                {I, R"(\mathcal{L})", R"(<mi mathvariant="script">L</mi>)"},
                {I, R"(\mathfrak{g})", R"(<mi mathvariant="fraktur">g</mi>)"},
                {I, R"(\mathsf{T})", R"(<mi mathvariant="sans-serif">T</mi>)"},
                {I, R"(\mathtt{x})", R"(<mi mathvariant="monospace">x</mi>)"},
                {I, R"(\mathbf{12})", R"(<mn mathvariant="bold">12</mn>)"},
                {I, R"(\boldsymbol{\alpha})", R"(<mi mathvariant="bold-italic">α</mi>)"},
                {I, R"(\mathrm{max})",
                 R"(<mrow><mi mathvariant="normal">m</mi><mi mathvariant="normal">a</mi><mi mathvariant="normal">x</mi></mrow>)"},
                {I, R"(\operatorname{rank} A)", R"(<mi>rank</mi><mo>⁡</mo><mi>A</mi>)"},
                {I, R"(\operatorname{tr}(A))",
                 R"(<mi>tr</mi><mo>⁡</mo><mo stretchy="false">(</mo><mi>A</mi><mo stretchy="false">)</mo>)"},
                {I, R"(\operatorname*{argmax}_x f)",
                 R"(<msub><mi>argmax</mi><mi>x</mi></msub><mo>⁡</mo><mi>f</mi>)"},
                {I, R"(\sin x)", R"(<mi>sin</mi><mo>⁡</mo><mi>x</mi>)"},
                {I, R"(\cos^2\theta)", R"(<msup><mi>cos</mi><mn>2</mn></msup><mo>⁡</mo><mi>θ</mi>)"},
                {I, R"(\log_2 n)", R"(<msub><mi>log</mi><mn>2</mn></msub><mo>⁡</mo><mi>n</mi>)"},
                {I, R"(\ln x)", R"(<mi>ln</mi><mo>⁡</mo><mi>x</mi>)"},
                {I, R"(\exp(x))",
                 R"(<mi>exp</mi><mo>⁡</mo><mo stretchy="false">(</mo><mi>x</mi><mo stretchy="false">)</mo>)"},
                {I, R"(\det A)", R"(<mi>det</mi><mo>⁡</mo><mi>A</mi>)"},
                {I, R"(a\,b)", R"(<mi>a</mi><mspace width="0.167em"></mspace><mi>b</mi>)"},
                {I, R"(a\:b)", R"(<mi>a</mi><mspace width="0.222em"></mspace><mi>b</mi>)"},
                {I, R"(a\;b)", R"(<mi>a</mi><mspace width="0.278em"></mspace><mi>b</mi>)"},
                {I, R"(a\!b)", R"(<mi>a</mi><mspace width="-0.167em"></mspace><mi>b</mi>)"},
                {I, R"(a\quad b)", R"(<mi>a</mi><mspace width="1em"></mspace><mi>b</mi>)"},
                {I, R"(a\qquad b)", R"(<mi>a</mi><mspace width="2em"></mspace><mi>b</mi>)"},
                {I, R"(a\ b)", R"(<mi>a</mi><mspace width="0.333em"></mspace><mi>b</mi>)"},
                {I, R"(a~b)", R"(<mi>a</mi><mspace width="0.333em"></mspace><mi>b</mi>)"},
                {I, R"(\alpha\beta\gamma)", R"(<mi>α</mi><mi>β</mi><mi>γ</mi>)"},
                {I, R"(\Gamma\Delta\Omega)",
                 R"(<mi mathvariant="normal">Γ</mi><mi mathvariant="normal">Δ</mi><mi mathvariant="normal">Ω</mi>)"},
                {I, R"(\varepsilon\vartheta\varphi)", R"(<mi>ε</mi><mi>ϑ</mi><mi>φ</mi>)"},
                {I, R"(\infty)", R"(<mi>∞</mi>)"},
                {I, R"(\partial f)", R"(<mi>∂</mi><mi>f</mi>)"},
                {I, R"(\nabla f)", R"(<mi>∇</mi><mi>f</mi>)"},
                {I, R"(\hbar\ell)", R"(<mi>ℏ</mi><mi>ℓ</mi>)"},
                {I, R"(a \leq b \geq c)", R"(<mi>a</mi><mo>≤</mo><mi>b</mi><mo>≥</mo><mi>c</mi>)"},
                {I, R"(a \neq b)", R"(<mi>a</mi><mo>≠</mo><mi>b</mi>)"},
                {I, R"(a \approx b \equiv c)", R"(<mi>a</mi><mo>≈</mo><mi>b</mi><mo>≡</mo><mi>c</mi>)"},
                {I, R"(A \subset B \subseteq C)", R"(<mi>A</mi><mo>⊂</mo><mi>B</mi><mo>⊆</mo><mi>C</mi>)"},
                {I, R"(x \in A \notin B)", R"(<mi>x</mi><mo>∈</mo><mi>A</mi><mo>∉</mo><mi>B</mi>)"},
                {I, R"(a \to b)", R"(<mi>a</mi><mo>→</mo><mi>b</mi>)"},
                {I, R"(A \Rightarrow B \iff C)", R"(<mi>A</mi><mo>⇒</mo><mi>B</mi><mo>⟺</mo><mi>C</mi>)"},
                {I, R"(x \mapsto y)", R"(<mi>x</mi><mo>↦</mo><mi>y</mi>)"},
                {I, R"(a \pm b \mp c)", R"(<mi>a</mi><mo>±</mo><mi>b</mi><mo>∓</mo><mi>c</mi>)"},
                {I, R"(a \times b \div c)", R"(<mi>a</mi><mo>×</mo><mi>b</mi><mo>÷</mo><mi>c</mi>)"},
                {I, R"(a \cdot b)", R"(<mi>a</mi><mo>⋅</mo><mi>b</mi>)"},
                {I, R"(A \cup B \cap C)", R"(<mi>A</mi><mo>∪</mo><mi>B</mi><mo>∩</mo><mi>C</mi>)"},
                {I, R"(f \circ g)", R"(<mi>f</mi><mo>∘</mo><mi>g</mi>)"},
                {I, R"(a \oplus b \otimes c)", R"(<mi>a</mi><mo>⊕</mo><mi>b</mi><mo>⊗</mo><mi>c</mi>)"},
                {I, R"(\forall x \exists y)", R"(<mo>∀</mo><mi>x</mi><mo>∃</mo><mi>y</mi>)"},
                {I, R"(\neg p \land q \lor r)",
                 R"(<mo>¬</mo><mi>p</mi><mo>∧</mo><mi>q</mi><mo>∨</mo><mi>r</mi>)"},
                {I, R"(1, \ldots, n)", R"(<mn>1</mn><mo>,</mo><mo>…</mo><mo>,</mo><mi>n</mi>)"},
                {I, R"(a + \cdots + b)", R"(<mi>a</mi><mo>+</mo><mo>⋯</mo><mo>+</mo><mi>b</mi>)"},
                {I, R"(\vdots \ddots)", R"(<mo>⋮</mo><mo>⋱</mo>)"},
                {I, R"(\{ a \})", R"(<mo stretchy="false">{</mo><mi>a</mi><mo stretchy="false">}</mo>)"},
                {I, R"(\langle x \rangle)",
                 R"(<mo stretchy="false">⟨</mo><mi>x</mi><mo stretchy="false">⟩</mo>)"},
                {I, R"(\| x \|)", R"(<mo stretchy="false">‖</mo><mi>x</mi><mo stretchy="false">‖</mo>)"},
                {I, R"(\not= )", R"(<mo>≠</mo>)"},
                {I, R"(\not\in)", R"(<mo>∉</mo>)"},
                {I, R"(\not\approx)", R"(<mo>≉</mo>)"},
                {I, R"({\color{red} x} + y)",
                 R"(<mstyle mathcolor="red"><mi>x</mi></mstyle><mo>+</mo><mi>y</mi>)"},
                {I, R"(\textcolor{blue}{x})", R"(<mstyle mathcolor="blue"><mi>x</mi></mstyle>)"},
                {I, R"(\displaystyle \sum_i a_i)",
                 R"(<mstyle displaystyle="true" scriptlevel="0"><munder><mo>∑</mo><mi>i</mi></munder><msub><mi>a</mi><mi>i</mi></msub></mstyle>)"},
                {I, R"(\overset{!}{=})", R"(<mover><mo>=</mo><mo>!</mo></mover>)"},
                {I, R"(\underset{x}{\min})",
                 R"(<munder><mrow><mi>min</mi><mo>⁡</mo></mrow><mi>x</mi></munder>)"},
                {I, R"(\stackrel{def}{=})",
                 R"(<mover><mo>=</mo><mrow><mi>d</mi><mi>e</mi><mi>f</mi></mrow></mover>)"},
                {I, R"(a \bmod b)", R"(<mi>a</mi><mo>mod</mo><mi>b</mi>)"},
                {I, R"(a \pmod{n})",
                 R"(<mi>a</mi><mrow><mspace width="1em"></mspace><mo stretchy="false">(</mo><mi>mod</mi><mspace width="0.333em"></mspace><mi>n</mi><mo stretchy="false">)</mo></mrow>)"},
                {I, R"(\#\$\%\&\_)", R"(<mo>#</mo><mo>$</mo><mo>%</mo><mo>&amp;</mo><mo>_</mo>)"},
                {I, R"(\mathbb{N} \subset \mathbb{Z})",
                 R"(<mi mathvariant="double-struck">N</mi><mo>⊂</mo><mi mathvariant="double-struck">Z</mi>)"},
                {B, R"(E = mc^2)", R"(<mi>E</mi><mo>=</mo><mi>m</mi><msup><mi>c</mi><mn>2</mn></msup>)"},
                {B, R"(e^{i\pi} + 1 = 0)",
                 R"(<msup><mi>e</mi><mrow><mi>i</mi><mi>π</mi></mrow></msup><mo>+</mo><mn>1</mn><mo>=</mo><mn>0</mn>)"},
                {B, R"(x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a})",
                 R"(<mi>x</mi><mo>=</mo><mfrac><mrow><mo>−</mo><mi>b</mi><mo>±</mo><msqrt><msup><mi>b</mi><mn>2</mn></msup><mo>−</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn><mi>a</mi></mrow></mfrac>)"},
                {B, R"(a^2 + b^2 = c^2)",
                 R"(<msup><mi>a</mi><mn>2</mn></msup><mo>+</mo><msup><mi>b</mi><mn>2</mn></msup><mo>=</mo><msup><mi>c</mi><mn>2</mn></msup>)"},
                {B, R"(\int_{-\infty}^{\infty} e^{-x^2}\,dx = \sqrt{\pi})",
                 R"(<msubsup><mo>∫</mo><mrow><mo>−</mo><mi>∞</mi></mrow><mi>∞</mi></msubsup><msup><mi>e</mi><mrow><mo>−</mo><msup><mi>x</mi><mn>2</mn></msup></mrow></msup><mspace width="0.167em"></mspace><mi>d</mi><mi>x</mi><mo>=</mo><msqrt><mi>π</mi></msqrt>)"},
                {B, R"(\sum_{n=1}^{\infty} \frac{1}{n^2} = \frac{\pi^2}{6})",
                 R"(<munderover><mo>∑</mo><mrow><mi>n</mi><mo>=</mo><mn>1</mn></mrow><mi>∞</mi></munderover><mfrac><mn>1</mn><msup><mi>n</mi><mn>2</mn></msup></mfrac><mo>=</mo><mfrac><msup><mi>π</mi><mn>2</mn></msup><mn>6</mn></mfrac>)"},
                {B,
                 R"(f(x) = \sum_{n=0}^\infty \frac{f^{(n)}(a)}{n!}(x-a)^n)", R"(<mi>f</mi><mo stretchy="false">(</mo><mi>x</mi><mo stretchy="false">)</mo><mo>=</mo><munderover><mo>∑</mo><mrow><mi>n</mi><mo>=</mo><mn>0</mn></mrow><mi>∞</mi></munderover><mfrac><mrow><msup><mi>f</mi><mrow><mo stretchy="false">(</mo><mi>n</mi><mo stretchy="false">)</mo></mrow></msup><mo stretchy="false">(</mo><mi>a</mi><mo stretchy="false">)</mo></mrow><mrow><mi>n</mi><mo>!</mo></mrow></mfrac><mo stretchy="false">(</mo><mi>x</mi><mo>−</mo><mi>a</mi><msup><mo stretchy="false">)</mo><mi>n</mi></msup>)"},
                {B, R"(\nabla \cdot \mathbf{E} = \frac{\rho}{\varepsilon_0})",
                 R"(<mi>∇</mi><mo>⋅</mo><mi mathvariant="bold">E</mi><mo>=</mo><mfrac><mi>ρ</mi><msub><mi>ε</mi><mn>0</mn></msub></mfrac>)"},
                {B, R"(\frac{\partial u}{\partial t} = \alpha \nabla^2 u)",
                 R"(<mfrac><mrow><mi>∂</mi><mi>u</mi></mrow><mrow><mi>∂</mi><mi>t</mi></mrow></mfrac><mo>=</mo><mi>α</mi><msup><mi>∇</mi><mn>2</mn></msup><mi>u</mi>)"},
                {B, R"(P(A \mid B) = \frac{P(B \mid A)\,P(A)}{P(B)})",
                 R"(<mi>P</mi><mo stretchy="false">(</mo><mi>A</mi><mo>∣</mo><mi>B</mi><mo stretchy="false">)</mo><mo>=</mo><mfrac><mrow><mi>P</mi><mo stretchy="false">(</mo><mi>B</mi><mo>∣</mo><mi>A</mi><mo stretchy="false">)</mo><mspace width="0.167em"></mspace><mi>P</mi><mo stretchy="false">(</mo><mi>A</mi><mo stretchy="false">)</mo></mrow><mrow><mi>P</mi><mo stretchy="false">(</mo><mi>B</mi><mo stretchy="false">)</mo></mrow></mfrac>)"},
                {B, R"(\det(A - \lambda I) = 0)",
                 R"(<mi>det</mi><mo>⁡</mo><mo stretchy="false">(</mo><mi>A</mi><mo>−</mo><mi>λ</mi><mi>I</mi><mo stretchy="false">)</mo><mo>=</mo><mn>0</mn>)"},
                {B, R"(\mathcal{L}(\theta) = -\sum_i y_i \log \hat{y}_i)",
                 R"(<mi mathvariant="script">L</mi><mo stretchy="false">(</mo><mi>θ</mi><mo stretchy="false">)</mo><mo>=</mo><mo>−</mo><munder><mo>∑</mo><mi>i</mi></munder><msub><mi>y</mi><mi>i</mi></msub><mi>log</mi><mo>⁡</mo><msub><mover accent="true"><mi>y</mi><mo stretchy="false">^</mo></mover><mi>i</mi></msub>)"},
                {B, R"(\| x \|_2 = \sqrt{\sum_i x_i^2})",
                 R"(<mo stretchy="false">‖</mo><mi>x</mi><msub><mo stretchy="false">‖</mo><mn>2</mn></msub><mo>=</mo><msqrt><munder><mo>∑</mo><mi>i</mi></munder><msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup></msqrt>)"},
                {B, R"(\operatorname{softmax}(z)_i = \frac{e^{z_i}}{\sum_j e^{z_j}})",
                 R"(<mi>softmax</mi><mo>⁡</mo><mo stretchy="false">(</mo><mi>z</mi><msub><mo stretchy="false">)</mo><mi>i</mi></msub><mo>=</mo><mfrac><msup><mi>e</mi><msub><mi>z</mi><mi>i</mi></msub></msup><mrow><msub><mo>∑</mo><mi>j</mi></msub><msup><mi>e</mi><msub><mi>z</mi><mi>j</mi></msub></msup></mrow></mfrac>)"},
                {B, R"(\Gamma(z) = \int_0^\infty t^{z-1} e^{-t}\,dt)",
                 R"(<mi mathvariant="normal">Γ</mi><mo stretchy="false">(</mo><mi>z</mi><mo stretchy="false">)</mo><mo>=</mo><msubsup><mo>∫</mo><mn>0</mn><mi>∞</mi></msubsup><msup><mi>t</mi><mrow><mi>z</mi><mo>−</mo><mn>1</mn></mrow></msup><msup><mi>e</mi><mrow><mo>−</mo><mi>t</mi></mrow></msup><mspace width="0.167em"></mspace><mi>d</mi><mi>t</mi>)"},
                {B, R"(\binom{n}{k} = \frac{n!}{k!(n-k)!})",
                 R"(<mrow><mo>(</mo><mfrac linethickness="0"><mi>n</mi><mi>k</mi></mfrac><mo>)</mo></mrow><mo>=</mo><mfrac><mrow><mi>n</mi><mo>!</mo></mrow><mrow><mi>k</mi><mo>!</mo><mo stretchy="false">(</mo><mi>n</mi><mo>−</mo><mi>k</mi><mo stretchy="false">)</mo><mo>!</mo></mrow></mfrac>)"},
                {I, R"(O(n \log n))",
                 R"(<mi>O</mi><mo stretchy="false">(</mo><mi>n</mi><mi>log</mi><mo>⁡</mo><mi>n</mi><mo stretchy="false">)</mo>)"},
                {I, R"(\mathbb{E}[X])",
                 R"(<mi mathvariant="double-struck">E</mi><mo stretchy="false">[</mo><mi>X</mi><mo stretchy="false">]</mo>)"},
                {I, R"(\sigma^2 = \mathbb{E}[(X-\mu)^2])",
                 R"(<msup><mi>σ</mi><mn>2</mn></msup><mo>=</mo><mi mathvariant="double-struck">E</mi><mo stretchy="false">[</mo><mo stretchy="false">(</mo><mi>X</mi><mo>−</mo><mi>μ</mi><msup><mo stretchy="false">)</mo><mn>2</mn></msup><mo stretchy="false">]</mo>)"},
                {I, R"(\lfloor x \rfloor)",
                 R"(<mo stretchy="false">⌊</mo><mi>x</mi><mo stretchy="false">⌋</mo>)"},
                {I, R"(x \equiv y \pmod{p})",
                 R"(<mi>x</mi><mo>≡</mo><mi>y</mi><mrow><mspace width="1em"></mspace><mo stretchy="false">(</mo><mi>mod</mi><mspace width="0.333em"></mspace><mi>p</mi><mo stretchy="false">)</mo></mrow>)"},
                {I, R"()", R"()"},
                {I, R"(\foo)",
                 R"(<merror><mtext>[PARSE ERROR: Undefined control sequence: \foo]</mtext></merror>)"},
                {I, R"({x)", R"(<merror><mtext>[PARSE ERROR: Expected '}']</mtext></merror>)"},
                {I, R"(x})", R"(<merror><mtext>[PARSE ERROR: Unexpected '}']</mtext></merror>)"},
                {I, R"(\frac{a})", R"(<merror><mtext>[PARSE ERROR: Expected an argument]</mtext></merror>)"},
                {I, R"(x^)", R"(<merror><mtext>[PARSE ERROR: Expected a script argument]</mtext></merror>)"},
                {I, R"(x^1^2)", R"(<merror><mtext>[PARSE ERROR: Double superscript]</mtext></merror>)"},
                {I, R"(x_1_2)", R"(<merror><mtext>[PARSE ERROR: Double subscript]</mtext></merror>)"},
                {I, R"(\left( x)", R"(<merror><mtext>[PARSE ERROR: Missing \right]</mtext></merror>)"},
                {I, R"(x \right))", R"(<merror><mtext>[PARSE ERROR: Unexpected \right]</mtext></merror>)"},
                {I, R"(\begin{foo} x \end{foo})",
                 R"(<merror><mtext>[PARSE ERROR: Unknown environment 'foo']</mtext></merror>)"},
                {I, R"(\begin{matrix} a \end{pmatrix})",
                 R"(<merror><mtext>[PARSE ERROR: Mismatched \end{pmatrix} for \begin{matrix}]</mtext></merror>)"},
                {I, R"(a & b)",
                 R"(<merror><mtext>[PARSE ERROR: Unexpected '&amp;' outside an environment]</mtext></merror>)"},
                {I, R"(\sqrt[3{x})", R"(<merror><mtext>[PARSE ERROR: Expected ']']</mtext></merror>)"},
                {I, R"(\text{abc)", R"(<merror><mtext>[PARSE ERROR: Expected '}']</mtext></merror>)"},
                {I, R"(\left\foo x \right))",
                 R"(<merror><mtext>[PARSE ERROR: Invalid delimiter: \foo]</mtext></merror>)"},
                {I, R"(\middle|)",
                 R"(<merror><mtext>[PARSE ERROR: \middle outside \left and \right]</mtext></merror>)"},
                {I, R"(x^\frac12)", R"(<msup><mi>x</mi><mfrac><mn>1</mn><mn>2</mn></mfrac></msup>)"},
                {I, R"(\)", R"(<merror><mtext>[PARSE ERROR: Trailing backslash]</mtext></merror>)"},
                {I, R"(\limits)",
                 R"(<merror><mtext>[PARSE ERROR: \limits must follow an operator]</mtext></merror>)"},
                {I, R"(\hat)", R"(<merror><mtext>[PARSE ERROR: Expected an argument]</mtext></merror>)"},
                {I, R"($x$)", R"(<merror><mtext>[PARSE ERROR: Unexpected '$']</mtext></merror>)"},
                {I, R"(#)",
                 R"(<merror><mtext>[PARSE ERROR: Macro parameter character '#' in math]</mtext></merror>)"},
                {I, R"(\begin{array}{lq} a \end{array})",
                 R"(<merror><mtext>[PARSE ERROR: Unknown column alignment: q]</mtext></merror>)"},
                {I, R"(a \\ b)", R"(<mi>a</mi><mi>b</mi>)"},
                {I, R"(x_{})", R"(<msub><mi>x</mi><mrow></mrow></msub>)"},
                {I, R"(\sqrt{})", R"(<msqrt></msqrt>)"},
                {I, R"(x % comment)", R"(<mi>x</mi>)"},
};

std::string body_of(const std::string& mathml, bool block) {
  std::string head = std::string("<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"") +
                     (block ? "block" : "inline") + "\">";
  if (!mathml.starts_with(head) || !mathml.ends_with("</math>")) return "<bad wrapper>" + mathml;
  return mathml.substr(head.size(), mathml.size() - head.size() - 7);
}

TEST(TexToMathml, GoldenFormulas) {
  for (const Case& c : cases) {
    auto out = tex_to_mathml(c.tex, c.block ? DisplayStyle::Block : DisplayStyle::Inline);
    ASSERT_TRUE(out) << c.tex;
    EXPECT_EQ(body_of(*out, c.block), c.mathml) << c.tex;
  }
}

TEST(TexToMathml, ErrorsCarryTheMarkerAndNeverEscapeTheMerror) {
  for (const char* tex : {"\\foo", "x^", "\\frac{", "}", "\\begin{pmatrix", "\\left(", "\\text{\xff\xfe",
                          "\\sqrt[", "\\operatorname{", "\\color{red"}) {
    auto out = tex_to_mathml(tex, DisplayStyle::Inline);
    ASSERT_TRUE(out) << tex;
    EXPECT_NE(out->find("<merror><mtext>[PARSE ERROR: "), std::string::npos) << tex;
  }
}

TEST(TexToMathml, SourceLengthLimit) {
  std::string at_limit(tex_limits.max_source_bytes, 'x');
  auto ok = tex_to_mathml(at_limit, DisplayStyle::Inline);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->find("PARSE ERROR"), std::string::npos);
  auto too_long = tex_to_mathml(at_limit + "x", DisplayStyle::Inline);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), TexError::SourceTooLong);
  EXPECT_EQ(tex_error_message(too_long.error()), "TeX source exceeds max_source_bytes");
}

TEST(TexToMathml, NestingIsBoundedEvenOnASmallStack) {
  // Run on a thread with a small stack, as previews may.
  std::string deep_braces(8000, '{');
  std::string deep_fracs;
  for (int i = 0; i < 2000; ++i) deep_fracs += "\\frac{";
  std::string nested_ok;
  for (int i = 0; i < 20; ++i) nested_ok += "\\sqrt{";
  nested_ok += "x" + std::string(20, '}');
  std::expected<std::string, TexError> a, b, c;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  struct Job {
    const std::string *x, *y, *z;
    std::expected<std::string, TexError>*a, *b, *c;
  } job{&deep_braces, &deep_fracs, &nested_ok, &a, &b, &c};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  *j->a = tex_to_mathml(*j->x, DisplayStyle::Block);
                  *j->b = tex_to_mathml(*j->y, DisplayStyle::Block);
                  *j->c = tex_to_mathml(*j->z, DisplayStyle::Block);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), TexError::TooDeep);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), TexError::TooDeep);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->find("PARSE ERROR"), std::string::npos);
}

TEST(TexToMathml, DisplayFlagChangesLimitsAndTheWrapper) {
  auto block = tex_to_mathml("\\sum_a^b", DisplayStyle::Block);
  auto inline_ = tex_to_mathml("\\sum_a^b", DisplayStyle::Inline);
  ASSERT_TRUE(block && inline_);
  EXPECT_NE(block->find("display=\"block\"><munderover>"), std::string::npos);
  EXPECT_NE(inline_->find("display=\"inline\"><msubsup>"), std::string::npos);
  // Inside a fraction a display formula is in text style again.
  auto frac = tex_to_mathml("\\frac{\\sum_a^b}{2}", DisplayStyle::Block);
  ASSERT_TRUE(frac);
  EXPECT_NE(frac->find("<mfrac><msubsup>"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::platform::math
