/*
 * Compiles a field evaluator once into nested closures and then runs them for each feature.
 * `Compiler` walks the tokens by recursive descent and resolves names to places as it goes, so a
 * running closure needs nothing but a `Frame` of field values and variables. The pre-logic and the
 * expression go through the same `Compiler`, in that order, which is how the expression knows the
 * variables that the pre-logic sets. Errors thrown while running start without a line and get one
 * from `OnLine`.
 */
#include "host/network/script/script.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "host/network/script/lexer.h"
#include "host/network/script/operations.h"

namespace trellion::script {
namespace {

/// Bounds the stack that compiling and running take, whatever a template holds.
constexpr int kDeepestNesting = 500;

// None of these can name a variable. Function names are not among them: `Left` may be a variable
// too, and a call is told apart by the `(` that follows.
constexpr StringView kReservedWords[] = {u"And", u"Case", u"Dim",  u"Else", u"ElseIf", u"End",  u"False", u"If",  u"Is",
                                         u"Mod", u"Not",  u"Null", u"Or",   u"Select", u"Then", u"To",    u"True"};

/// Runs `work`, and gives `line` to an error that has none yet.
template <typename Work>
auto OnLine(int line, const Work& work) {
  try {
    return work();
  } catch (Error& error) {
    if (error.line == 0) error.line = line;
    throw;
  }
}

Expression Constant(Value value) {
  return [value = std::move(value)](const Frame&) { return value; };
}

Expression Variable(std::size_t place) {
  return [place](const Frame& frame) { return frame.variables[place]; };
}

// `op` is kept by reference, so it must be an entry of the operator table. Both sides run each
// time; their order is left open, which does not matter because expressions only read the frame.
Expression Binary(const Operator& op, Expression left, Expression right) {
  return [&op, left = std::move(left), right = std::move(right)](const Frame& frame) {
    return op.apply(left(frame), right(frame));
  };
}

Expression Binary(StringView spelling, Expression left, Expression right) {
  return Binary(*FindOperator({Token::Kind::Symbol, String(spelling)}), std::move(left), std::move(right));
}

Statement Assignment(std::size_t place, Expression value, int line) {
  return [place, value = std::move(value), line](const Frame& frame) {
    frame.variables[place] = OnLine(line, [&] { return value(frame); });
  };
}

Statement Sequence(std::vector<Statement> statements) {
  return [statements = std::move(statements)](const Frame& frame) {
    for (const Statement& statement : statements) statement(frame);
  };
}

/// One arm of an `If` or a `Select Case`.
struct Branch {
  int line = 0;
  Expression condition;
  Statement body;
};

Statement FirstThatHolds(std::vector<Branch> branches) {
  return [branches = std::move(branches)](const Frame& frame) {
    for (const Branch& branch : branches) {
      // Later conditions are not computed once one holds. The body runs outside `OnLine`, because
      // its statements put their own lines on errors.
      if (OnLine(branch.line, [&] { return IsTrue(branch.condition(frame)); })) return branch.body(frame);
    }
  };
}

/// Turns tokens into closures, by recursive descent.
class Compiler {
 public:
  explicit Compiler(const FieldBinder& bind_field) : bind_field_(bind_field) {}

  Statement CompileStatements(StringView source) {
    Start(source);
    return Finish(Block());
  }

  Expression CompileExpression(StringView source) {
    Start(source);
    return Finish(Operation());
  }

  std::size_t VariableCount() const { return places_.size(); }

 private:
  // Only the tokens are replaced; `places_` stays, so variables of the pre-logic remain known to
  // the expression.
  void Start(StringView source) {
    tokens_ = Tokenize(source);
    at_ = 0;
    SkipSeparators();
  }

  template <typename Result>
  Result Finish(Result result) {
    SkipSeparators();
    if (Peek().kind != Token::Kind::EndOfScript) Fail(u"\"" + Peek().text + u"\" is out of place");
    return result;
  }

  const Token& Peek() const { return tokens_[at_]; }
  const Token& Take() { return tokens_[at_++]; }
  bool AtEndOfLine() const { return Peek().kind == Token::Kind::EndOfLine || Peek().kind == Token::Kind::EndOfScript; }

  bool AtAnyOf(std::span<const StringView> words) const {
    return std::ranges::any_of(words, [&](StringView word) { return Peek().Is(word); });
  }

  bool Accept(StringView spelling) {
    if (!Peek().Is(spelling)) return false;
    ++at_;
    return true;
  }

  void Expect(StringView spelling) {
    if (!Accept(spelling)) FailExpecting(u"\"" + String(spelling) + u"\"");
  }

  void ExpectEnd(StringView what) {
    if (!Accept(u"End") || !Accept(what)) FailExpecting(u"\"End " + String(what) + u"\"");
  }

  void SkipSeparators() {
    while (Peek().kind == Token::Kind::EndOfLine || Peek().Is(u":")) ++at_;
  }

  [[noreturn]] void Fail(String message) const { throw Error{std::move(message), Peek().line}; }

  [[noreturn]] void FailExpecting(const String& what) const {
    Fail(what + u" is expected " + (AtEndOfLine() ? u"at the end of the line" : u"before \"" + Peek().text + u"\""));
  }

  void Descend() {
    if (++depth_ > kDeepestNesting) Fail(u"the script is nested too deeply");
  }

  std::optional<std::size_t> FindVariable(const Token& token) const {
    if (token.kind != Token::Kind::Word && token.kind != Token::Kind::Symbol) return std::nullopt;
    const auto found = places_.find(token.text);
    return found == places_.end() ? std::nullopt : std::optional<std::size_t>(found->second);
  }

  std::size_t AddVariable(String name) {
    places_.emplace(std::move(name), places_.size());
    return places_.size() - 1;
  }

  std::size_t DeclareVariable() {
    if (Peek().kind != Token::Kind::Word || AtAnyOf(kReservedWords)) FailExpecting(u"the name of a variable");
    const Token& name = Take();
    const std::optional<std::size_t> known = FindVariable(name);
    // Declaring a name again gives the same place, so a later `Dim x` leaves the value of `x`
    // alone.
    return known ? *known : AddVariable(name.text);
  }

  /// Statements up to a word that ends a block.
  Statement Block() {
    static constexpr StringView kBlockEnds[] = {u"Else", u"ElseIf", u"Case", u"End"};
    std::vector<Statement> statements;
    // The word that ends the block is left for the caller, which knows whether `Else`, `Case` or
    // `End` fits.
    while (SkipSeparators(), !AtEndOfLine() && !AtAnyOf(kBlockEnds)) {
      statements.push_back(OneStatement());
      if (!AtEndOfLine() && !Peek().Is(u":")) FailExpecting(u"the end of the line");
    }
    return Sequence(std::move(statements));
  }

  /// The statements of one arm of an `If` that is written on a single line.
  Statement RestOfLine() {
    std::vector<Statement> statements;
    do statements.push_back(OneStatement());
    while (Accept(u":"));
    return Sequence(std::move(statements));
  }

  Statement OneStatement() {
    Descend();
    Statement statement = Accept(u"If") ? If() : Accept(u"Select") ? Select() : Accept(u"Dim") ? Dim() : Assign();
    --depth_;
    return statement;
  }

  Statement Dim() {
    do DeclareVariable();
    while (Accept(u","));
    return Sequence({});
  }

  Statement Assign() {
    const int line = Peek().line;
    // The variable is declared before its value is compiled, so `x = x + 1` is accepted as the
    // first mention of `x` and gives Null.
    const std::size_t place = DeclareVariable();
    Expect(u"=");
    return Assignment(place, Operation(), line);
  }

  Statement If() {
    std::vector<Branch> branches;
    bool single_line = false;
    do {
      const int line = Peek().line;
      Expression condition = Operation();
      Expect(u"Then");
      // What follows the first `Then` decides the form for all arms: a statement on the same line
      // makes it a single-line `If`.
      if (branches.empty()) single_line = !AtEndOfLine();
      branches.push_back({line, std::move(condition), single_line ? RestOfLine() : Block()});
    } while (Accept(u"ElseIf"));
    if (Accept(u"Else")) branches.push_back({0, Constant(true), single_line ? RestOfLine() : Block()});
    // A single-line `If` needs no `End If` but may have one on its line. An `End` on the next line
    // is hidden behind an `EndOfLine` and stays with the enclosing block.
    if (!single_line || Peek().Is(u"End")) ExpectEnd(u"If");
    return FirstThatHolds(std::move(branches));
  }

  Statement Select() {
    Expect(u"Case");
    const int line = Peek().line;
    const std::size_t selector = AddVariable({});
    Statement select = Assignment(selector, Operation(), line);

    std::vector<Branch> branches;
    SkipSeparators();
    for (bool last = false; !last && Accept(u"Case");) {
      last = Accept(u"Else");
      // Braces compute their parts from left to right, so the line, the tests and the body are
      // read in the order of the tokens; arguments in parentheses would not promise that.
      branches.push_back({Peek().line, last ? Constant(true) : CaseList(selector), Block()});
    }
    ExpectEnd(u"Select");
    return Sequence({std::move(select), FirstThatHolds(std::move(branches))});
  }

  Expression CaseList(std::size_t selector) {
    std::vector<Expression> tests;
    do tests.push_back(CaseTest(selector));
    while (Accept(u","));
    return [tests = std::move(tests)](const Frame& frame) {
      return Value(std::ranges::any_of(tests, [&](const Expression& test) { return IsTrue(test(frame)); }));
    };
  }

  Expression CaseTest(std::size_t selector) {
    if (Accept(u"Is")) {
      const Operator* op = FindOperator(Peek());
      if (!op || op->precedence != Precedence::Comparison) FailExpecting(u"a comparison");
      Take();
      return Binary(*op, Variable(selector), Operation());
    }
    Expression value = Operation();
    if (!Accept(u"To")) return Binary(u"=", Variable(selector), std::move(value));
    // Both ends belong to the range: `Case 5 To 9` holds for 5 and for 9.
    return Binary(u"And", Binary(u">=", Variable(selector), std::move(value)),
                  Binary(u"<=", Variable(selector), Operation()));
  }

  /// Operands joined by operators that bind at least as tightly as `loosest`.
  Expression Operation(Precedence loosest = Precedence::Or) {
    const int outer_depth = depth_;
    Descend();
    Expression result = Operand();
    for (const Operator* op = nullptr; (op = FindOperator(Peek())) && op->precedence >= loosest;) {
      Take();
      // A chain such as `1 + 2 + 3` is parsed in a loop but yields closures nested to the left,
      // one level for each operator, and running them recurses. So each operator counts toward the
      // limit until the whole operation is read.
      Descend();
      // The right side takes only tighter operators, which groups equals from the left: `10 - 4 -
      // 3` is `(10 - 4) - 3`, or 3. In `2 + 3 * 4` the right side starts at `Remainder`, and `*`
      // binds tighter than that, so it takes `3 * 4` and the sum is 14. After `^` it starts at
      // `Operand`, which no operator in the table has, so `2 ^ 3 ^ 2` is `(2 ^ 3) ^ 2`, or 64.
      result = Binary(*op, std::move(result), Operation(static_cast<Precedence>(static_cast<int>(op->precedence) + 1)));
    }
    depth_ = outer_depth;
    return result;
  }

  Expression Operand() {
    if (Accept(u"Not")) {
      // Starting at `Not` takes in comparisons but no `And`: `Not a = b` is `Not (a = b)`. `Not
      // Null` is true, as Null counts as false.
      return [operand = Operation(Precedence::Not)](const Frame& frame) { return Value(!IsTrue(operand(frame))); };
    }
    // `Sign` is looser than `Power`, so `-2 ^ 2` is `0 - 2 ^ 2`, or -4. Subtracting from 0 also
    // keeps Null as Null.
    if (Accept(u"-")) return Binary(u"-", Constant(0.0), Operation(Precedence::Sign));
    if (Accept(u"True")) return Constant(true);
    if (Accept(u"False")) return Constant(false);
    if (Accept(u"Null")) return Constant(Null());
    if (Accept(u"(")) {
      Expression inner = Operation();
      Expect(u")");
      return inner;
    }
    if (Peek().kind == Token::Kind::Text) return Constant(Take().text);
    if (Peek().kind == Token::Kind::Number) return OnLine(Peek().line, [&] { return Constant(ToNumber(Take().text)); });
    if (Peek().kind == Token::Kind::Field) return Field();
    if (Peek().kind != Token::Kind::Word || AtAnyOf(kReservedWords)) FailExpecting(u"a value");
    return tokens_[at_ + 1].Is(u"(") ? Call() : KnownVariable();
  }

  Expression Field() {
    // Binding happens while compiling, once for each mention of a field. `Run` must then be given
    // a value for every place that the binder handed out.
    const std::size_t place = OnLine(Peek().line, [&] { return bind_field_(Take().text); });
    return [place](const Frame& frame) { return frame.fields[place]; };
  }

  Expression KnownVariable() {
    const std::optional<std::size_t> place = FindVariable(Peek());
    // Known means declared earlier in the source, not set by this run: a variable assigned only in
    // an arm that was skipped reads as Null.
    if (!place) Fail(u"\"" + Peek().text + u"\" has not been set; a field is written as [" + Peek().text + u"]");
    Take();
    return Variable(*place);
  }

  Expression Call() {
    const Function* function = FindFunction(Peek());
    if (!function) Fail(u"there is no function \"" + Peek().text + u"\"");
    Take();
    Expect(u"(");
    std::vector<Expression> arguments;
    do arguments.push_back(Operation());
    while (Accept(u","));
    // Also keeps the arguments within the `kMostArguments` values that the closure below has room
    // for.
    if (arguments.size() < function->fewest_arguments || arguments.size() > function->most_arguments) {
      Fail(String(function->name) + u" is given the wrong number of arguments");
    }
    Expect(u")");
    return [function, arguments = std::move(arguments)](const Frame& frame) {
      std::array<Value, kMostArguments> values;
      std::ranges::transform(arguments, values.begin(), [&](const Expression& argument) { return argument(frame); });
      return function->apply(std::span(values).first(arguments.size()));
    };
  }

  const FieldBinder& bind_field_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  int depth_ = 0;
  /// Each variable's place, by its name in any case. A script of many assignments has many variables.
  std::map<String, std::size_t, LessIgnoringCase> places_;
};

}  // namespace

Script::Script(StringView pre_logic, StringView expression, const FieldBinder& bind_field) {
  Compiler compiler(bind_field);
  pre_logic_ = compiler.CompileStatements(pre_logic);
  try {
    expression_ = compiler.CompileExpression(expression);
  } catch (Error& error) {
    // Replaces even a line that the lexer or compiler has set, because it counts within the
    // expression and would be taken for one in the pre-logic.
    error.line = Error::kInExpression;
    throw;
  }
  variables_.resize(compiler.VariableCount());
}

Value Script::Run(std::span<const Value> fields) {
  std::ranges::fill(variables_, Value());
  // The frame points into `variables_`, so two runs of the same `Script` may not overlap.
  const Frame frame{fields, variables_};
  pre_logic_(frame);
  return OnLine(Error::kInExpression, [&] { return expression_(frame); });
}

}  // namespace trellion::script
