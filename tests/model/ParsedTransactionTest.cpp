/*
 * Checks the parsed-statement model through GoogleTest: TParsedTransaction setters, derived
 * amounts and texts, split parts, account links, list ownership and ordering, TParsedAccount
 * helpers and the process-wide security registry. Tests declared with TEST build transactions on
 * their own and use no shared state. Tests on ModelStateTest run between a model shutdown and a
 * startup, so ParsedAccounts() and Securities() begin empty and are reset again afterwards.
 * Accounts made with new join ParsedAccounts() when they are constructed, and most are left there
 * for the fixture's shutdown rather than deleted. Several sort tests compare the specialised
 * account sorts with the plain comparer on pseudo-random input from a fixed seed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "model/ParsedTransaction.h"
#include "model/ModelStateFixture.h"
#include "platform/DateTime.h"

using moxtest::ModelStateTest;

namespace {

// Probe text for the cleaning tests: a setter whose getter returns "A-B" cleans its input, and one
// whose getter returns this text unchanged stores it raw, so one value tells the two kinds apart.
const QString kMiddleDot = QStringLiteral("A\u00B7B");  // cleaned to "A-B"

// One row of the touched-flag table; the name is streamed into the failure message so a failing
// setter can be identified inside the loop.
struct SetterCase {
    const char *name;
    std::function<void(TParsedTransaction &)> set;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Setters: touched flag and clean-up

TEST(ParsedTransactionSetters, EverySetterButRawInvestmentActionMarksTouched)
{
    // Several cases store a value equal to the field's starting value (0, false or an empty text),
    // so the flag must come from the call itself and not from a change of value; SetAmountIn(0) on
    // a fresh transaction still has to mark it.
    const std::vector<SetterCase> cases = {
        {"Row", [](TParsedTransaction &t) { t.SetRow(1); }},
        {"Id", [](TParsedTransaction &t) { t.SetId(1); }},
        {"RawDate", [](TParsedTransaction &t) { t.SetRawDate("x"); }},
        {"Date", [](TParsedTransaction &t) { t.SetDate(45000); }},
        {"SettleDate", [](TParsedTransaction &t) { t.SetSettleDate(1); }},
        {"TradeDate", [](TParsedTransaction &t) { t.SetTradeDate(1); }},
        {"InitiatedDate", [](TParsedTransaction &t) { t.SetInitiatedDate(1); }},
        {"TransactionType", [](TParsedTransaction &t) { t.SetTransactionType(1); }},
        {"AmountIn", [](TParsedTransaction &t) { t.SetAmountIn(0); }},
        {"AmountOut", [](TParsedTransaction &t) { t.SetAmountOut(0); }},
        {"Rate", [](TParsedTransaction &t) { t.SetRate(2); }},
        {"Amount", [](TParsedTransaction &t) { t.SetAmount(0); }},
        {"Category", [](TParsedTransaction &t) { t.SetCategory(1); }},
        {"RawCategory", [](TParsedTransaction &t) { t.SetRawCategory(""); }},
        {"RawClass", [](TParsedTransaction &t) { t.SetRawClass("x"); }},
        {"ParentClass", [](TParsedTransaction &t) { t.SetParentClass("x"); }},
        {"IIFType", [](TParsedTransaction &t) { t.SetIIFType("x"); }},
        {"RawTag", [](TParsedTransaction &t) { t.SetRawTag("x"); }},
        {"InvItem", [](TParsedTransaction &t) { t.SetInvItem("x"); }},
        {"Payee", [](TParsedTransaction &t) { t.SetPayee("x"); }},
        {"RawName", [](TParsedTransaction &t) { t.SetRawName("x"); }},
        {"MappedPayee", [](TParsedTransaction &t) { t.SetMappedPayee("x"); }},
        {"MappedCategory", [](TParsedTransaction &t) { t.SetMappedCategory("x"); }},
        {"NameType", [](TParsedTransaction &t) { t.SetNameType("x"); }},
        {"Memo", [](TParsedTransaction &t) { t.SetMemo(""); }},
        {"RawMemo", [](TParsedTransaction &t) { t.SetRawMemo("x"); }},
        {"Reference", [](TParsedTransaction &t) { t.SetReference("x"); }},
        {"Reference2", [](TParsedTransaction &t) { t.SetReference2("x"); }},
        {"AlreadyAdded", [](TParsedTransaction &t) { t.SetAlreadyAdded(1); }},
        {"CheckNum", [](TParsedTransaction &t) { t.SetCheckNum("x"); }},
        {"TransType", [](TParsedTransaction &t) { t.SetTransType("x"); }},
        {"OptionSellType", [](TParsedTransaction &t) { t.SetOptionSellType("x"); }},
        {"OptionBuyType", [](TParsedTransaction &t) { t.SetOptionBuyType("x"); }},
        {"Currency", [](TParsedTransaction &t) { t.SetCurrency("x"); }},
        {"Balance", [](TParsedTransaction &t) { t.SetBalance(0); }},
        {"Entry", [](TParsedTransaction &t) { t.SetEntry("x"); }},
        {"IsAdjustment", [](TParsedTransaction &t) { t.SetIsAdjustment(false); }},
        {"Billable", [](TParsedTransaction &t) { t.SetBillable(false); }},
        {"Address", [](TParsedTransaction &t) { t.SetAddress("x"); }},
        {"Address2", [](TParsedTransaction &t) { t.SetAddress2("x"); }},
        {"Cleared", [](TParsedTransaction &t) { t.SetCleared("x"); }},
        {"Reimbursed", [](TParsedTransaction &t) { t.SetReimbursed("x"); }},
        {"InvestmentAction", [](TParsedTransaction &t) { t.SetInvestmentAction("x"); }},
        {"SecurityName", [](TParsedTransaction &t) { t.SetSecurityName("x"); }},
        {"SecurityID", [](TParsedTransaction &t) { t.SetSecurityID("x"); }},
        {"Ticker", [](TParsedTransaction &t) { t.SetTicker("x"); }},
        {"SecurityType", [](TParsedTransaction &t) { t.SetSecurityType("x"); }},
        {"Price", [](TParsedTransaction &t) { t.SetPrice(0); }},
        {"Quantity", [](TParsedTransaction &t) { t.SetQuantity(0); }},
        {"Commission", [](TParsedTransaction &t) { t.SetCommission(0); }},
        {"AmountTransferred", [](TParsedTransaction &t) { t.SetAmountTransferred(0); }},
        {"SplitPart", [](TParsedTransaction &t) { t.SetSplitPart(false); }},
        {"SplitParent", [](TParsedTransaction &t) { t.SetSplitParent(false); }},
        {"SplitAmount", [](TParsedTransaction &t) { t.SetSplitAmount(0); }},
        {"Fees", [](TParsedTransaction &t) { t.SetFees(0); }},
        {"Markup", [](TParsedTransaction &t) { t.SetMarkup(0); }},
        {"SetTouched", [](TParsedTransaction &t) { t.SetTouched(); }},
    };
    // A fresh transaction for each case, so no earlier setter can leave the flag set; the ASSERT
    // stops the test if construction already marks it.
    for (const SetterCase &c : cases) {
        TParsedTransaction t;
        ASSERT_FALSE(t.isTouched());
        c.set(t);
        EXPECT_TRUE(t.isTouched()) << c.name;
    }

    // SetRawInvestmentAction is the one setter expected to store its value without marking the
    // transaction.
    TParsedTransaction t;
    t.SetRawInvestmentAction("Buy");
    EXPECT_EQ(t.RawInvestmentAction(), "Buy");
    EXPECT_FALSE(t.isTouched());

    // SetNotTouched clears a flag set by SetTouched; later tests call it before EnhanceMemo and
    // the Populate methods, so they can check that those methods leave the flag alone.
    t.SetTouched();
    t.SetNotTouched();
    EXPECT_FALSE(t.isTouched());
}

TEST(ParsedTransactionSetters, FreshTransactionIsEmptyWithRateOne)
{
    // Rate is the only number that starts at 1.0 rather than zero; every Has... flag starts false
    // and no split list exists yet.
    TParsedTransaction t;
    EXPECT_FALSE(t.isTouched());
    EXPECT_EQ(t.Rate(), 1.0);
    EXPECT_EQ(t.Account(), nullptr);
    EXPECT_EQ(t.Amount(), 0);
    EXPECT_FALSE(t.HasAmount());
    EXPECT_FALSE(t.HasCategory());
    EXPECT_FALSE(t.HasMemo());
    EXPECT_FALSE(t.SplitParent());
    EXPECT_FALSE(t.SplitPart());
    // The split list stays null until something creates it; compare the test at 471, where a read
    // creates it.
    EXPECT_EQ(t.SplitList(), nullptr);
}

// Numbers and flags read their starting values until set and then read what was stored,
// the starting value and a negative zero included (a negative zero is written differently).
TEST(ParsedTransactionSetters, NumbersAndFlagsReadWhatWasStored)
{
    // Int, bool and date fields all pass through double here so that one loop covers them. The
    // bool getters answer 7.0 for true, so the same "set 7, read 7" check works for them (7 != 0
    // gives true, which reads back as 7.0).
    struct NumberCase {
        const char *name;
        std::function<void(TParsedTransaction &, double)> set;
        std::function<double(const TParsedTransaction &)> get;
        double start;
        bool keepsNegativeZero;
    };
    // keepsNegativeZero is true only for the double-valued fields; the int and bool fields cannot
    // hold a negative zero.
    const std::vector<NumberCase> cases = {
        {"Id", [](TParsedTransaction &t, double v) { t.SetId(int(v)); }, [](const TParsedTransaction &t) { return double(t.Id()); }, 0, false},
        {"Category", [](TParsedTransaction &t, double v) { t.SetCategory(int(v)); }, [](const TParsedTransaction &t) { return double(t.Category()); }, 0, false},
        {"AlreadyAdded", [](TParsedTransaction &t, double v) { t.SetAlreadyAdded(int(v)); }, [](const TParsedTransaction &t) { return double(t.AlreadyAdded()); }, 0, false},
        {"IsAdjustment", [](TParsedTransaction &t, double v) { t.SetIsAdjustment(v != 0); }, [](const TParsedTransaction &t) { return t.IsAdjustment() ? 7.0 : 0.0; }, 0, false},
        {"Billable", [](TParsedTransaction &t, double v) { t.SetBillable(v != 0); }, [](const TParsedTransaction &t) { return t.Billable() ? 7.0 : 0.0; }, 0, false},
        {"SettleDate", &TParsedTransaction::SetSettleDate, &TParsedTransaction::SettleDate, 0, true},
        {"TradeDate", &TParsedTransaction::SetTradeDate, &TParsedTransaction::TradeDate, 0, true},
        {"Rate", &TParsedTransaction::SetRate, &TParsedTransaction::Rate, 1.0, true},
        {"Quantity", &TParsedTransaction::SetQuantity, &TParsedTransaction::Quantity, 0, true},
        {"Commission", &TParsedTransaction::SetCommission, &TParsedTransaction::Commission, 0, true},
        {"AmountTransferred", &TParsedTransaction::SetAmountTransferred, &TParsedTransaction::AmountTransferred, 0, true},
        {"Fees", &TParsedTransaction::SetFees, &TParsedTransaction::Fees, 0, true},
        {"Markup", &TParsedTransaction::SetMarkup, &TParsedTransaction::Markup, 0, true},
    };
    // Each case reads the start value, stores 7, and then stores the start value again. The last
    // read shows that writing the default value is stored and not skipped, and the touched check
    // shows that it still marks the transaction.
    for (const NumberCase &c : cases) {
        TParsedTransaction t;
        EXPECT_EQ(c.get(t), c.start) << c.name;
        c.set(t, 7);
        EXPECT_EQ(c.get(t), 7) << c.name;
        c.set(t, c.start);
        EXPECT_EQ(c.get(t), c.start) << c.name;
        EXPECT_TRUE(t.isTouched()) << c.name;
        // -0.0 compares equal to 0, so EXPECT_EQ cannot tell it apart; std::signbit shows that the
        // sign bit survived the setter and getter. A fresh transaction keeps this check apart from
        // the value that was just stored.
        if (c.keepsNegativeZero) {
            TParsedTransaction z;
            c.set(z, -0.0);
            EXPECT_TRUE(std::signbit(c.get(z))) << c.name;
        }
    }
    // An empty text stays empty; a text set back to empty reads empty again.
    TParsedTransaction t;
    // A null QString is stored and reads as empty; the call still marks the transaction even
    // though nothing visible changed.
    t.SetCleared(QString());
    EXPECT_TRUE(t.Cleared().isEmpty());
    EXPECT_TRUE(t.isTouched());
    // Setting a text and then clearing it must not leave the old "R" behind.
    t.SetCleared(QStringLiteral("R"));
    t.SetCleared(QString());
    EXPECT_TRUE(t.Cleared().isEmpty());
}

TEST(ParsedTransactionSetters, CleaningSettersCleanAndPlainSettersKeep)
{
    // cleans selects the expected result for kMiddleDot: "A-B" for cleaning setters and the
    // unchanged text for plain ones.
    struct TextCase {
        const char *name;
        std::function<void(TParsedTransaction &, const QString &)> set;
        std::function<QString(const TParsedTransaction &)> get;
        bool cleans;
    };
    // RawCategory is read back through RawJustCategory, because RawCategory() appends the tag (see
    // the test at 375) and the bare category is wanted here.
    const std::vector<TextCase> cases = {
        {"Payee", &TParsedTransaction::SetPayee, &TParsedTransaction::Payee, true},
        {"MappedPayee", &TParsedTransaction::SetMappedPayee, &TParsedTransaction::MappedPayee, true},
        {"Memo", &TParsedTransaction::SetMemo, &TParsedTransaction::Memo, true},
        {"RawMemo", &TParsedTransaction::SetRawMemo, &TParsedTransaction::RawMemo, true},
        {"RawName", &TParsedTransaction::SetRawName, &TParsedTransaction::RawName, true},
        {"NameType", &TParsedTransaction::SetNameType, &TParsedTransaction::NameType, true},
        {"Reference", &TParsedTransaction::SetReference, &TParsedTransaction::Reference, true},
        {"Reference2", &TParsedTransaction::SetReference2, &TParsedTransaction::Reference2, true},
        {"CheckNum", &TParsedTransaction::SetCheckNum, &TParsedTransaction::CheckNum, true},
        {"RawCategory", &TParsedTransaction::SetRawCategory, &TParsedTransaction::RawJustCategory, true},
        {"RawTag", &TParsedTransaction::SetRawTag, &TParsedTransaction::RawTag, true},
        {"Address", &TParsedTransaction::SetAddress, &TParsedTransaction::Address, true},
        {"Address2", &TParsedTransaction::SetAddress2, &TParsedTransaction::Address2, true},
        {"Currency", &TParsedTransaction::SetCurrency, &TParsedTransaction::Currency, true},
        {"RawDate", &TParsedTransaction::SetRawDate, &TParsedTransaction::RawDate, false},
        {"RawClass", &TParsedTransaction::SetRawClass, &TParsedTransaction::RawClass, false},
        {"MappedCategory", &TParsedTransaction::SetMappedCategory, &TParsedTransaction::MappedCategory, false},
        {"TransType", &TParsedTransaction::SetTransType, &TParsedTransaction::TransType, false},
        {"SecurityName", &TParsedTransaction::SetSecurityName, &TParsedTransaction::SecurityName, false},
        {"Cleared", &TParsedTransaction::SetCleared, &TParsedTransaction::Cleared, false},
        {"InvestmentAction", &TParsedTransaction::SetInvestmentAction, &TParsedTransaction::InvestmentAction, false},
        {"RawInvestmentAction", &TParsedTransaction::SetRawInvestmentAction, &TParsedTransaction::RawInvestmentAction, false},
        {"ParentClass", &TParsedTransaction::SetParentClass, &TParsedTransaction::ParentClass, false},
        {"IIFType", &TParsedTransaction::SetIIFType, &TParsedTransaction::IIFType, false},
        {"InvItem", &TParsedTransaction::SetInvItem, &TParsedTransaction::InvItem, false},
        {"OptionSellType", &TParsedTransaction::SetOptionSellType, &TParsedTransaction::OptionSellType, false},
        {"OptionBuyType", &TParsedTransaction::SetOptionBuyType, &TParsedTransaction::OptionBuyType, false},
        {"Entry", &TParsedTransaction::SetEntry, &TParsedTransaction::Entry, false},
        {"Reimbursed", &TParsedTransaction::SetReimbursed, &TParsedTransaction::Reimbursed, false},
        {"SecurityID", &TParsedTransaction::SetSecurityID, &TParsedTransaction::SecurityID, false},
        {"Ticker", &TParsedTransaction::SetTicker, &TParsedTransaction::Ticker, false},
        {"SecurityType", &TParsedTransaction::SetSecurityType, &TParsedTransaction::SecurityType, false},
    };
    // Each setter gets its own fresh transaction, so Payee cannot leak into MappedPayee across
    // cases.
    for (const TextCase &c : cases) {
        TParsedTransaction t;
        c.set(t, kMiddleDot);
        // Example: SetPayee(kMiddleDot) must read "A-B", while SetSecurityName(kMiddleDot) reads
        // back the middle-dot text.
        EXPECT_EQ(c.get(t), c.cleans ? QStringLiteral("A-B") : kMiddleDot) << c.name;
    }
}

// SetPayee also writes MappedPayee, so a mapping made with SetMappedPayee survives only until the
// next SetPayee. Callers that want a separate mapped payee must set it after the payee.
TEST(ParsedTransactionSetters, PayeeSetsMappedPayeeUntilMappedPayeeIsSetApart)
{
    TParsedTransaction t;
    t.SetPayee(kMiddleDot);
    EXPECT_EQ(t.Payee(), "A-B");
    // The copy into MappedPayee holds the cleaned text, not the raw input.
    EXPECT_EQ(t.MappedPayee(), "A-B");
    t.SetMappedPayee("Other");
    EXPECT_EQ(t.Payee(), "A-B");
    EXPECT_EQ(t.MappedPayee(), "Other");
    t.SetPayee("Again");
    // The earlier "Other" mapping is overwritten by the new payee.
    EXPECT_EQ(t.MappedPayee(), "Again");
}

// HasMemo and HasCategory record that the setter ran, not that the text is non-empty; HasAmount
// stays false because no amount setter was called.
TEST(ParsedTransactionSetters, MemoAndCategoryFlagsAreSetEvenForEmptyTexts)
{
    TParsedTransaction t;
    t.SetMemo("");
    t.SetRawCategory("");
    EXPECT_TRUE(t.HasMemo());
    EXPECT_TRUE(t.HasCategory());
    EXPECT_TRUE(t.HasCategoryOrMemo());
    EXPECT_FALSE(t.HasAmount());
}

// ---------------------------------------------------------------------------------------
// Amount halves

TEST(ParsedTransactionAmount, SetAmountSplitsTheSignedValueIntoHalves)
{
    // value is the signed amount given to SetAmount; in and out are the halves it must produce.
    struct Case {
        double value, in, out;
    };
    // Negative values go to AmountOut as a positive number, positive values to AmountIn, and zero
    // clears both. For example, -12.34 gives in 0 and out 12.34. Presetting both halves to 99
    // shows that SetAmount zeroes the unused half instead of leaving the old value.
    for (const Case &c : {Case{0, 0, 0}, Case{-5, 0, 5}, Case{-12.34, 0, 12.34}, Case{7.5, 7.5, 0}}) {
        TParsedTransaction t;
        t.SetAmountIn(99);
        t.SetAmountOut(99);
        t.SetAmount(c.value);
        EXPECT_EQ(t.AmountIn(), c.in) << c.value;
        EXPECT_EQ(t.AmountOut(), c.out) << c.value;
        // Amount() reads back the signed value, which matches AmountIn minus AmountOut: 7.5 - 0,
        // or 0 - 12.34.
        EXPECT_EQ(t.Amount(), c.value) << c.value;
        EXPECT_TRUE(t.HasAmount());
    }
}

TEST(ParsedTransactionAmount, HalvesKeepTheirSignAndSetHasAmount)
{
    // A half set directly keeps its sign, so Amount() = 0 - (-5) = 5.
    TParsedTransaction t;
    t.SetAmountOut(-5);
    EXPECT_EQ(t.AmountOut(), -5);
    EXPECT_EQ(t.Amount(), 5);
    EXPECT_TRUE(t.HasAmount());

    TParsedTransaction u;
    u.SetAmountIn(10);
    u.SetAmountOut(3);
    // Both halves set: 10 - 3 = 7.
    EXPECT_EQ(u.Amount(), 7);
    EXPECT_TRUE(u.HasAmount());
}

TEST(ParsedTransactionAmount, PriceIsStoredOrDerivedToFourDecimals)
{
    // Without a stored price, Price() is derived from amount, commission and quantity: the 1005
    // paid, less the commission of 5, leaves 1000, which over a quantity of 10 gives 100.
    TParsedTransaction t;
    t.SetAmount(-1005);
    t.SetCommission(5);
    t.SetQuantity(10);
    EXPECT_DOUBLE_EQ(t.Price(), 100);

    TParsedTransaction u;
    u.SetAmount(-10);
    u.SetQuantity(3);
    // 10 / 3 is kept to four decimals, giving 3.3333, so EXPECT_DOUBLE_EQ compares with the
    // rounded value and not with 10.0 / 3.
    EXPECT_DOUBLE_EQ(u.Price(), 3.3333);
    u.SetQuantity(-3);  // absolute values
    EXPECT_DOUBLE_EQ(u.Price(), 3.3333);
    // A quantity of zero yields 0 instead of dividing by it.
    u.SetQuantity(0);
    EXPECT_EQ(u.Price(), 0);

    // No amount set: the derived price is 0 even with a quantity.
    TParsedTransaction v;  // no amount
    v.SetQuantity(3);
    EXPECT_EQ(v.Price(), 0);
    // A stored price wins over the derivation, even after an amount is set later.
    v.SetPrice(12.5);
    v.SetAmount(-99);
    EXPECT_EQ(v.Price(), 12.5);
}

// ---------------------------------------------------------------------------------------
// Dates

TEST(ParsedTransactionDates, InitiatedDateTakesTheFirstDateWhileItIsZero)
{
    // While InitiatedDate is zero, SetDate copies the date into it; once it is set, later dates
    // leave it alone. Here 45000 sticks while Date moves on to 45010, and clearing it to 0 lets
    // the next SetDate (45020) fill it again.
    TParsedTransaction t;
    t.SetDate(45000);
    t.SetDate(45010);
    EXPECT_EQ(t.Date(), 45010);
    EXPECT_EQ(t.InitiatedDate(), 45000);
    t.SetInitiatedDate(0);
    t.SetDate(45020);
    EXPECT_EQ(t.InitiatedDate(), 45020);
}

// ---------------------------------------------------------------------------------------
// Tags, categories and derived texts

TEST(ParsedTransactionTexts, TagsAreJoinedWithBlankSlash)
{
    // in is a comma-separated tag text; out is the stored form.
    struct Case {
        const char *in, *out;
    };
    // The blanks around each comma are trimmed and the parts are joined with " /". For example, "a
    // , b, c ,d,e" becomes "a /b /c /d /e"; a single tag or an empty text passes through
    // unchanged.
    for (const Case &c : {Case{"a , b, c ,d,e", "a /b /c /d /e"}, Case{"Food, Travel ,Work", "Food /Travel /Work"},
                          Case{"Lunch", "Lunch"}, Case{"", ""}}) {
        TParsedTransaction t;
        t.SetRawTag(c.in);
        EXPECT_EQ(t.RawTag(), c.out) << c.in;
    }
}

TEST(ParsedTransactionTexts, RawCategoryJoinsCategoryAndTrimmedTag)
{
    struct Case {
        const char *category, *tag, *out;
    };
    // RawCategory() is category + " /" + the joined tag whenever the trimmed tag is not empty. An
    // empty category still gets the separator (" /Lunch"), a blank tag adds nothing ("Transfer"),
    // and a tag list expands ("Food /a /b").
    for (const Case &c : {Case{"Food", "Lunch", "Food /Lunch"}, Case{"Food", "", "Food"}, Case{"", "Lunch", " /Lunch"},
                          Case{"Transfer", "   ", "Transfer"}, Case{"Food", "a, b", "Food /a /b"}}) {
        TParsedTransaction t;
        t.SetRawCategory(c.category);
        t.SetRawTag(c.tag);
        EXPECT_EQ(t.RawCategory(), c.out) << c.category << "|" << c.tag;
        // RawJustCategory always returns the category text as it was set, without the tag.
        EXPECT_EQ(t.RawJustCategory(), c.category);
    }
}

TEST(ParsedTransactionTexts, DerivedTexts)
{
    TParsedTransaction t;
    // With no payee and no memo, every derived text is empty.
    EXPECT_EQ(t.NotesWithoutCategory(), "");
    EXPECT_EQ(t.Description(), "");
    t.SetMemo("memo");
    EXPECT_EQ(t.NotesWithoutCategory(), "memo");
    EXPECT_EQ(t.Description(), "memo");
    EXPECT_EQ(t.Notes(), "memo");
    t.SetReference2("R2");
    // Notes() is the memo followed by a blank and Reference2; with no memo it is Reference2 alone
    // (see 408).
    EXPECT_EQ(t.Notes(), "memo R2");
    t.SetPayee("Shop");
    // NotesWithoutCategory joins payee and memo with ": " when both exist; Description then
    // prefers the payee over the memo.
    EXPECT_EQ(t.NotesWithoutCategory(), "Shop: memo");
    EXPECT_EQ(t.Description(), "Shop");
    EXPECT_EQ(t.DescriptionOriginal(), "Shop");

    TParsedTransaction u;
    u.SetReference2("R2");
    EXPECT_EQ(u.Notes(), "R2");
    u.SetPayee("Shop");
    // Without a memo, NotesWithoutCategory is just the payee, with no trailing separator.
    EXPECT_EQ(u.NotesWithoutCategory(), "Shop");

    u.SetRawTag("tag");
    // ClassTag falls back to the tag until a raw class is set; the class then takes priority.
    EXPECT_EQ(u.ClassTag(), "tag");
    u.SetRawClass("class");
    EXPECT_EQ(u.ClassTag(), "class");
}

// ---------------------------------------------------------------------------------------
// Split parts

TEST(ParsedTransactionSplits, AddSplitTransactionOwnsPartsAndMarksRoles)
{
    TParsedTransaction parent;
    parent.SetAmount(-30);
    // A null part is rejected with -1 and does not make the parent a split parent.
    EXPECT_EQ(parent.AddSplitTransaction(static_cast<TParsedTransaction *>(nullptr)), -1);
    EXPECT_FALSE(parent.SplitParent());

    // One part is given as a raw pointer and one as a unique_ptr, covering both overloads; the
    // parent keeps them, so the test never deletes a.
    auto *a = new TParsedTransaction();
    a->SetSplitAmount(-10);
    a->SetRawCategory("Gross");
    auto b = std::make_unique<TParsedTransaction>();
    b->SetSplitAmount(-20);
    b->SetRawCategory("Fee");
    // The return value is the part's index in the parent's split list.
    EXPECT_EQ(parent.AddSplitTransaction(a), 0);
    EXPECT_EQ(parent.AddSplitTransaction(std::move(b)), 1);
    // Re-adding a part returns its existing index and does not grow the list; Count() stays 2
    // below.
    EXPECT_EQ(parent.AddSplitTransaction(a), 0);  // held once, never twice
    // A transaction cannot be its own part; this returns -1.
    EXPECT_EQ(parent.AddSplitTransaction(&parent), -1);

    EXPECT_TRUE(parent.SplitParent());
    EXPECT_TRUE(a->SplitPart());
    EXPECT_EQ(parent.Split().Count(), 2);
    // A split parent reports SplitAmount 0 but outputs its own amount (-30), while a part both
    // reports and outputs its split amount (-10).
    EXPECT_EQ(parent.SplitAmount(), 0);
    EXPECT_EQ(parent.OutputAmount(), -30);
    EXPECT_EQ(a->SplitAmount(), -10);
    EXPECT_EQ(a->OutputAmount(), -10);
    // GetSplitAmounts and GetSplitCategory take an index into the parts: index 1 is b (-20) and
    // index 0 is a ("Gross"); out-of-range indexes (-1, 8, 2) give 0 or "" instead of failing.
    EXPECT_EQ(parent.GetSplitAmounts(1), -20);
    EXPECT_EQ(parent.GetSplitCategory(0), "Gross");
    EXPECT_EQ(parent.GetSplitAmounts(-1), 0);
    EXPECT_EQ(parent.GetSplitAmounts(8), 0);
    EXPECT_EQ(parent.GetSplitCategory(2), "");
}

TEST(ParsedTransactionSplits, SplitAmountRules)
{
    // A transaction that is neither part nor parent ignores its stored split amount: SplitAmount()
    // and OutputAmount() both give the amount, 12.
    TParsedTransaction plain;
    plain.SetAmount(12);
    plain.SetSplitAmount(3);
    EXPECT_EQ(plain.SplitAmount(), 12);  // neither part nor parent: the amount
    EXPECT_EQ(plain.OutputAmount(), 12);

    // With both roles set, both reads give 0, matching neither single-role rule.
    TParsedTransaction both;
    both.SetAmount(12);
    both.SetSplitAmount(3);
    both.SetSplitParent(true);
    both.SetSplitPart(true);
    EXPECT_EQ(both.SplitAmount(), 0);
    EXPECT_EQ(both.OutputAmount(), 0);

    TParsedTransaction none;
    // Reading a split amount on a transaction with no parts answers 0 and, as a side effect,
    // creates an empty list, so SplitList() is no longer null as it was at 158.
    EXPECT_EQ(none.GetSplitAmounts(0), 0);
    ASSERT_NE(none.SplitList(), nullptr);  // reading created the empty list
    EXPECT_EQ(none.SplitList()->Count(), 0);
}

// ---------------------------------------------------------------------------------------
// Accounts: linking

TEST_F(ModelStateTest, AssignAccountFindsByExactLabelOrCreates)
{
    // AssignAccount looks for an account whose label equals the given text and, when none exists,
    // creates one with the given file name, links the transaction to it and marks the transaction.
    TParsedTransaction t1;
    TParsedAccount *a = t1.AssignAccount("X", "file.csv");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(t1.isTouched());
    EXPECT_EQ(t1.Account(), a);
    EXPECT_EQ(a->FileName(), "file.csv");
    EXPECT_EQ(ParsedAccounts().size(), 1u);
    // The new account's fields are still empty, so its label is "Default", not X.
    EXPECT_EQ(a->AccountLabel(), "Default");

    // The first account still carries the label "Default" and not "X", so a second lookup for "X"
    // finds nothing and creates another account.
    TParsedTransaction t2;
    TParsedAccount *b = t2.AssignAccount("X", "file.csv");
    EXPECT_NE(a, b);
    EXPECT_EQ(ParsedAccounts().size(), 2u);

    // With only a name set, b's label becomes "X" (see the label rules at 895), so the next lookup
    // finds b.
    b->SetAccountName("X");
    TParsedTransaction t3;
    EXPECT_EQ(t3.AssignAccount("X", "other.csv"), b);
    // Moving t3 to a new account removes it from b's list, which keeps only t2.
    TParsedAccount *c = t3.AssignAccount("x", "other.csv");  // the label comparison is case-sensitive
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(ParsedAccounts().size(), 3u);
    EXPECT_EQ(b->Transactions().size(), 1u);  // t3 moved away from b
}

TEST_F(ModelStateTest, SwitchAccountMovesAndAlwaysTouches)
{
    // Both accounts stay in ParsedAccounts() after the test; t is destroyed first and unlinks
    // itself from b.
    auto *a = new TParsedAccount("a.csv");
    auto *b = new TParsedAccount("b.csv");
    // The constructor links the transaction to a without marking it.
    TParsedTransaction t(a);
    EXPECT_EQ(t.Account(), a);
    EXPECT_FALSE(t.isTouched());

    // A null target is refused: the result is nullptr and neither the link nor the flag changes.
    EXPECT_EQ(t.SwitchAccount(nullptr), nullptr);
    EXPECT_EQ(t.Account(), a);
    EXPECT_FALSE(t.isTouched());

    // Switching to the current account still marks the transaction, and it stays listed once.
    EXPECT_EQ(t.SwitchAccount(a), a);
    EXPECT_TRUE(t.isTouched());
    EXPECT_EQ(a->Transactions().size(), 1u);

    // The date is set before switching so that b's date range can be checked; the switch widens
    // b's range to 45000.
    t.SetDate(45000);
    // Switching removes the transaction from a's list and appends it to b's.
    EXPECT_EQ(t.SwitchAccount(b), b);
    EXPECT_TRUE(a->Transactions().empty());
    ASSERT_EQ(b->Transactions().size(), 1u);
    EXPECT_EQ(b->Transactions()[0], &t);
    EXPECT_EQ(b->MinDate(), 45000);
}

TEST_F(ModelStateTest, AccountReadsAreEmptyWithoutAccountAndFollowTheAccount)
{
    // Without an account every account read answers an empty text or zero instead of failing.
    TParsedTransaction lone;
    EXPECT_EQ(lone.AccountName(), "");
    EXPECT_EQ(lone.AccountID(), "");
    EXPECT_EQ(lone.AccountType(), 0);
    EXPECT_EQ(lone.AccountBalance(), 0);
    EXPECT_EQ(lone.FileName(), "");
    EXPECT_EQ(lone.ParentAccountName(), "");
    EXPECT_EQ(lone.Currency(), "");

    auto *a = new TParsedAccount("f.csv");
    a->SetAccountName("Checking");
    a->SetAccountID("1234");
    a->SetSubAccountID("01");
    a->SetAccountRawType("BANK");
    a->SetAccountType(1);
    a->SetBankID("BK");
    a->SetCurrency("EUR");
    a->SetBalance(50);
    auto *p = new TParsedAccount("p.csv");
    p->SetAccountName("Parent");
    p->SetAccountID("P1");
    p->SetAccountRawType("INVST");
    // AssignParentAccount finds p by its label, which joins name and id with ':' ("Parent:P1"), so
    // no new account is created.
    EXPECT_EQ(a->AssignParentAccount("Parent:P1", "x.csv"), p);

    TParsedTransaction t(a);
    EXPECT_EQ(t.AccountName(), "Checking");
    // AccountID() joins id and sub-id with "-" (see the id rules at 903).
    EXPECT_EQ(t.AccountID(), "1234-01");
    EXPECT_EQ(t.AccountRawType(), "BANK");
    EXPECT_EQ(t.AccountType(), 1);
    EXPECT_EQ(t.BankID(), "BK");
    EXPECT_EQ(t.FileName(), "f.csv");
    EXPECT_EQ(t.AccountBalance(), 50);
    // Currency falls back to the account's currency until the transaction sets its own.
    EXPECT_EQ(t.Currency(), "EUR");
    t.SetCurrency("USD");
    EXPECT_EQ(t.Currency(), "USD");
    EXPECT_EQ(t.ParentAccountName(), "Parent");
    EXPECT_EQ(t.ParentAccountID(), "P1");
    EXPECT_EQ(t.ParentAccountType(), "INVST");
}

// ---------------------------------------------------------------------------------------
// Ownership: one owner per transaction, whatever the order of destruction

TEST_F(ModelStateTest, DestroyedTransactionsLeaveTheirAccount)
{
    // The account is not deleted; it must survive the destruction of all three transactions.
    auto *a = new TParsedAccount("f.csv");
    {
        TParsedTransactionList list;
        for (int i = 0; i < 3; ++i) {
            auto *t = new TParsedTransaction();
            // Transactions made with the default constructor are linked afterwards with
            // SwitchAccount and owned by the list.
            t->SwitchAccount(a);
            t->SetDate(45000 + i);
            list.Add(t);
        }
        EXPECT_EQ(a->Transactions().size(), 3u);
        // Delete destroys the middle transaction (date 45001), which removes itself from the
        // account, leaving two.
        list.Delete(1);
        EXPECT_EQ(a->Transactions().size(), 2u);
        // After the removal the range is rebuilt from the remaining 45000 and 45002.
        EXPECT_EQ(a->MinDate(), 45000);
        EXPECT_EQ(a->MaxDate(), 45002);
    }
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_EQ(ParsedAccounts().size(), 1u);  // the account outlives its transactions
}

TEST_F(ModelStateTest, DestroyedAccountUnlinksTransactionsInsteadOfFreeingThem)
{
    // The list is declared before the account, so the transactions still exist when the account is
    // deleted below.
    TParsedTransactionList list;
    auto *a = new TParsedAccount("f.csv");
    bool notified = false;
    // The view callback receives the account being destroyed; the lambda records whether the
    // sender was a.
    a->AddViewNotify([&notified, a](TParsedAccount *sender) { notified = (sender == a); });
    list.Add(new TParsedTransaction(a));
    list.Add(new TParsedTransaction(a));

    // Deleting the account notifies its views, drops it from ParsedAccounts() and clears each
    // transaction's link, but leaves the transactions to the list that owns them.
    delete a;
    EXPECT_TRUE(notified);
    EXPECT_TRUE(ParsedAccounts().empty());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0]->Account(), nullptr);
    EXPECT_EQ(list[1]->Account(), nullptr);
    // Reads through a cleared link fall back to the empty answers shown at 531.
    EXPECT_EQ(list[0]->AccountName(), "");
    list.Clear();  // no double free, no use of the destroyed account (sanitizers)
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ModelStateTest, ShutdownWhileTransactionsAreStillHeldIsSafe)
{
    TParsedTransactionList list;
    // t belongs to the list and part belongs to t through the split; each is linked to its own new
    // account.
    auto *t = new TParsedTransaction();
    t->AssignAccount("A", "f.csv");
    auto *part = new TParsedTransaction();
    part->AssignAccount("B", "f.csv");
    t->AddSplitTransaction(part);
    list.Add(t);

    // Shutdown clears the links of both transactions although they are still held; they are
    // destroyed only when the list goes out of scope after the restart.
    ModelShutdown();
    EXPECT_EQ(t->Account(), nullptr);
    EXPECT_EQ(part->Account(), nullptr);
    // The fixture's destructor shuts the model down again after this restart.
    ModelStartup();
    EXPECT_TRUE(ParsedAccounts().empty());
}

TEST_F(ModelStateTest, DestroyButKeepAccountLeavesNoEntryBehind)
{
    auto *a = new TParsedAccount("f.csv");
    TParsedTransactionList list;
    list.Add(new TParsedTransaction(a));
    list.Add(new TParsedTransaction(a));
    TParsedTransaction *kept = list[1];

    // Extract removes the pointer from the list without destroying it; DestroyButKeepAccount then
    // destroys the transaction and takes it off the account's list while the account itself
    // remains.
    TParsedTransaction::DestroyButKeepAccount(list.Extract(0));
    EXPECT_EQ(list.Count(), 1);
    ASSERT_EQ(a->Transactions().size(), 1u);
    EXPECT_EQ(a->Transactions()[0], kept);
    a->RefreshMinMaxDate();  // walks only live transactions
    // A null pointer is accepted and does nothing.
    TParsedTransaction::DestroyButKeepAccount(nullptr);
}

TEST_F(ModelStateTest, ListSortAndMoveKeepOwnership)
{
    TParsedTransactionList list;
    for (int row : {3, 1, 2}) {
        auto *t = new TParsedTransaction();
        t->SetRow(row);
        list.Add(t);
    }
    // Sort takes a three-way comparer that returns a negative, zero or positive int; the row
    // difference serves here.
    list.Sort([](const TParsedTransaction *l, const TParsedTransaction *r) { return l->Row() - r->Row(); });
    std::vector<int> rows;
    for (TParsedTransaction *t : list)
        rows.push_back(t->Row());
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));

    // Moving the list transfers ownership of all three transactions; the moved-from list owns
    // none.
    TParsedTransactionList moved = std::move(list);
    EXPECT_EQ(moved.Count(), 3);
    EXPECT_EQ(list.Count(), 0);  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(moved.IndexOf(moved[2]), 2);
    // Indexing past either end returns nullptr rather than failing.
    EXPECT_EQ(moved[3], nullptr);
    EXPECT_EQ(moved[-1], nullptr);
    // A null transaction is refused with -1.
    EXPECT_EQ(moved.Add(static_cast<TParsedTransaction *>(nullptr)), -1);
}

// ---------------------------------------------------------------------------------------
// Output ordering

TEST_F(ModelStateTest, OrderingByAccountNameThenDateThenRow)
{
    // upperB and otherB share the name "B" but are different accounts from different files.
    auto *upperB = new TParsedAccount("f.csv");
    upperB->SetAccountName("B");
    auto *lowerA = new TParsedAccount("f.csv");
    lowerA->SetAccountName("a");
    auto *otherB = new TParsedAccount("g.csv");  // a second account with the same name
    otherB->SetAccountName("B");

    TParsedTransactionList list;
    // Each transaction is owned by the list and linked through the constructor; a null account
    // gives a transaction with no account.
    auto add = [&list](TParsedAccount *acc, double date, int row) {
        auto *t = new TParsedTransaction(acc);
        t->SetDate(date);
        t->SetRow(row);
        list.Add(t);
    };
    add(lowerA, 10, 1);
    add(upperB, 20, 2);
    add(otherB, 15, 3);
    add(upperB, 15, 5);
    add(upperB, 15, 4);
    add(nullptr, 99, 6);

    // ToRefList gives a non-owning copy of the pointers; sorting it must give the same order as
    // sorting the list itself.
    TParsedTransactionRefList refs = list.ToRefList();
    SortParsedTransactions(refs, ParsedTransactionByAccount());
    list.Sort(ParsedTransactionByAccount());
    std::vector<int> rows, refRows;
    for (TParsedTransaction *t : list)
        rows.push_back(t->Row());
    for (TParsedTransaction *t : refs)
        refRows.push_back(t->Row());
    // No account first; 'B' sorts before 'a'; the two 'B' accounts merge by date, then row.
    EXPECT_EQ(rows, (std::vector<int>{6, 3, 4, 5, 2, 1}));
    EXPECT_EQ(refRows, rows);

    // OrderID comes before the name.
    lowerA->SetOrderID(-1);
    // An OrderID of -1 puts "a" before both "B" accounts, yet after the transaction with no
    // account, which stays at index 0.
    list.Sort(ParsedTransactionByAccount());
    EXPECT_EQ(list[1]->Row(), 1);

    // Extreme order ids do not overflow the comparison.
    upperB->SetOrderID(INT_MAX);
    lowerA->SetOrderID(INT_MIN);
    EXPECT_LT(CompareParsedTransactionsByAccount(list[1], list[5]), 0);
    EXPECT_GT(CompareParsedTransactionsByAccount(list[5], list[1]), 0);
    EXPECT_EQ(CompareParsedTransactionsByAccount(list[0], list[0]), 0);
}

// The sorts that read each transaction's keys once give the comparer's order.
TEST_F(ModelStateTest, SortByAccountGivesTheComparersOrder)
{
    // The null entry lets some transactions have no account; accounts 0 and 2 share a name, as at
    // 676.
    TParsedAccount *accounts[] = {new TParsedAccount("f.csv"), new TParsedAccount("f.csv"), new TParsedAccount("g.csv"),
                                  nullptr};
    accounts[0]->SetAccountName("B");
    accounts[1]->SetAccountName("a");
    accounts[2]->SetAccountName("B");
    TParsedTransactionList list;
    quint32 seed = 7;
    for (int i = 0; i < 200; ++i) {
        // A linear congruential step on an unsigned 32-bit value wraps by definition, so every run
        // draws the same 200 transactions.
        seed = seed * 1103515245u + 12345u;
        // Different shifts of the seed choose account, date and row, so the three are not drawn in
        // lockstep.
        auto *t = new TParsedTransaction(accounts[(seed >> 8) % 4]);
        t->SetDate(double((seed >> 12) % 5));
        t->SetRow(int((seed >> 16) % 7));
        list.Add(t);
    }
    // The third account's OrderID goes from tying with, to after, to before the other "B" account;
    // the list is sorted in place, so each round starts from the previous round's order.
    for (int orderId : {0, 1, -1}) {
        accounts[2]->SetOrderID(orderId);
        TParsedTransactionRefList expected = list.ToRefList();
        // The reference order comes from the plain comparer; both the free function and the list
        // method must reproduce it exactly.
        SortParsedTransactions(expected, ParsedTransactionByAccount());
        TParsedTransactionRefList refs = list.ToRefList();
        SortParsedTransactionsByAccount(refs);
        EXPECT_EQ(refs, expected) << orderId;
        list.SortByAccount();
        EXPECT_EQ(list.ToRefList(), expected) << orderId;
    }
}

// The same order as the comparer on generated lists: one account, several (two alike in
// OrderID and name), with and without transactions without account, already in order, in
// reverse order, in order but for the rows of one day or but for the accounts, shuffled,
// with dates that tie and dates that are not numbers; whole days, negative days, fractions of
// a day, and days so far apart (or infinite) that they are not sorted day by day.
TEST_F(ModelStateTest, SortByAccountMatchesTheComparerOnGeneratedLists)
{
    // Account 3 has OrderID -2, which puts it before the others although its name "C" sorts after
    // them.
    TParsedAccount *accounts[] = {new TParsedAccount("f.csv"), new TParsedAccount("f.csv"), new TParsedAccount("g.csv"),
                                  new TParsedAccount("h.csv"), nullptr};
    accounts[0]->SetAccountName("B");
    accounts[1]->SetAccountName("a");
    accounts[2]->SetAccountName("B");
    accounts[3]->SetAccountName("C");
    accounts[3]->SetOrderID(-2);
    // ByDate and ByDateAndRow produce a list ordered by date, or by date and row, but not by
    // account: "in order but for the accounts".
    enum TArrangement { Shuffled, InOrder, Reversed, ByDate, ByDateAndRow };
    struct Case {
        // Cases use 0, 1, 2, 3 or 4 accounts; 0 means every transaction has no account.
        int accountKinds;  // how many of `accounts`, from the first, the rows draw on
        bool withoutAccount;
        int days;
        TArrangement arrangement;
        bool notANumber;
        // Each date is offset + scale * a day drawn from [0, days).
        double offset = 0;
        double scale = 1;
    };
    quint32 seed = 11;
    // next drops the low bits of each step before the caller reduces it modulo a range.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int sortedAlready = 0;
    for (const Case &c : {Case{1, false, 400, Shuffled, false}, Case{1, false, 3, InOrder, false},
                          Case{1, false, 3, Reversed, false}, Case{1, true, 5, Shuffled, false},
                          Case{1, true, 5, InOrder, false}, Case{0, true, 5, Shuffled, false},
                          Case{3, false, 4, Shuffled, false}, Case{3, true, 4, InOrder, false},
                          Case{4, true, 6, Reversed, false}, Case{4, true, 6, Shuffled, false},
                          Case{1, false, 3, ByDate, false}, Case{3, false, 200, ByDateAndRow, false},
                          Case{1, true, 50, ByDateAndRow, false},
                          Case{2, false, 4, Shuffled, true}, Case{1, true, 4, InOrder, true},
                          Case{3, true, 40, Shuffled, false, -20}, Case{2, false, 30, Shuffled, false, -7.5, 0.25},
                          Case{1, false, 30, ByDate, false, 44927, 0.125}, Case{3, true, 9, Reversed, false, -1e6, 1e5},
                          Case{2, false, 5, Shuffled, false, 0, HUGE_VAL}, Case{1, false, 2000, Shuffled, false, 0.5}}) {
        for (int round = 0; round < 4; ++round) {
            TParsedTransactionList list;
            // Between 1 and 300 transactions per round, so single-element lists occur too.
            const int count = 1 + int(next() % 300);
            for (int i = 0; i < count; ++i) {
                TParsedAccount *A = nullptr;
                // With withoutAccount set, about one draw in five leaves the account null.
                if (c.accountKinds > 0 && (!c.withoutAccount || next() % 5 != 0))
                    A = accounts[next() % quint32(c.accountKinds)];
                auto *t = new TParsedTransaction(A);
                // Days are whole numbers drawn from [0, days) before the offset and scale are
                // applied.
                const double day = double(next() % quint32(c.days));
                // Day 0 takes the offset alone, because with a scale of HUGE_VAL the product 0 *
                // infinity would be NaN. With notANumber set, about one date in nine is NaN.
                t->SetDate(c.notANumber && next() % 9 == 0 ? std::nan("") : day == 0 ? c.offset : c.offset + c.scale * day);
                // Rows range from -5 to 44, so negative rows are covered.
                t->SetRow(int(next() % 50) - 5);
                list.Add(t);
            }
            // InOrder and Reversed are built with the comparer itself; Reversed swaps the
            // arguments to get the exact opposite order.
            if (c.arrangement == InOrder)
                list.Sort(ParsedTransactionByAccount());
            else if (c.arrangement == Reversed)
                list.Sort([](const TParsedTransaction *l, const TParsedTransaction *r) {
                    return CompareParsedTransactionsByAccount(r, l);
                });
            else if (c.arrangement != Shuffled)
                list.Sort([&c](const TParsedTransaction *l, const TParsedTransaction *r) {
                    if (l->Date() != r->Date())
                        return l->Date() < r->Date() ? -1 : 1;
                    // ByDate leaves ties of the same day unordered; ByDateAndRow also breaks them
                    // by row.
                    return c.arrangement == ByDate ? 0 : l->Row() - r->Row();
                });
            TParsedTransactionRefList expected = list.ToRefList();
            SortParsedTransactions(expected, ParsedTransactionByAccount());
            // Counts rounds whose input already matched the expected order, so the final check can
            // show that this case actually occurred.
            sortedAlready += int(expected == list.ToRefList());
            TParsedTransactionRefList refs = list.ToRefList();
            // The specialised sort must give exactly the comparer's order, including the placement
            // of NaN dates and ties.
            SortParsedTransactionsByAccount(refs);
            EXPECT_EQ(refs, expected) << c.accountKinds << ' ' << c.arrangement << ' ' << round;
            list.SortByAccount();
            EXPECT_EQ(list.ToRefList(), expected) << c.accountKinds << ' ' << c.arrangement << ' ' << round;
        }
    }
    // Fails if no round ever started out already sorted, in which case the already-ordered cases
    // would not have been covered.
    EXPECT_GT(sortedAlready, 0);
}

// ---------------------------------------------------------------------------------------
// Payee/memo rearrangement and the sign vote

TEST(ParsedTransactionEnhanceMemo, RearrangesAroundGenericPhrases)
{
    struct Case {
        const char *payee, *memo, *outPayee, *outMemo;
    };
    for (const Case &c : {
             // Example trace: a payee like "BILL PAYMENT" is replaced by the memo "ACME". With
             // "POS PURCHASE 0412" the memo becomes the payee and the old payee is appended to the
             // memo. With a plain payee and a memo like "POS PURCHASE 12", the payee is put in
             // front of the memo. Runs of blanks collapse to one.
             Case{"BILL PAYMENT", "ACME", "ACME", "ACME"},
             Case{"BILL PAYMENT", "", "", ""},
             Case{"POS PURCHASE 0412", "ACME STORE", "ACME STORE", "ACME STORE POS PURCHASE 0412"},
             Case{"ACME", "POS PURCHASE 12", "ACME", "ACME POS PURCHASE 12"},
             Case{"ACME  STORE", "Lunch   time", "ACME STORE", "Lunch time"},
         }) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        // Clearing the flag after the setters lets the check at 854 show that EnhanceMemo itself
        // does not mark the transaction.
        t.SetNotTouched();
        t.EnhanceMemo();
        EXPECT_EQ(t.Payee(), c.outPayee) << c.payee;
        EXPECT_EQ(t.Memo(), c.outMemo) << c.payee;
        // MappedPayee keeps the payee as it was set before EnhanceMemo.
        EXPECT_EQ(t.MappedPayee(), c.payee);
        EXPECT_FALSE(t.isTouched());
    }
}

TEST(ParsedTransactionNeedReverse, VotesOnTheStatementSigns)
{
    struct Case {
        const char *payee;
        double amount;
        int vote;
    };
    // NeedReverse returns +1, -1 or 0 from the payee text and the sign of the amount. The same
    // payee votes 1 at 4.50, -1 at -4.50 and 0 at 250; a payee such as "ACME" votes 0.
    for (const Case &c : {Case{"STARBUCKS 123", 4.50, 1}, Case{"STARBUCKS 123", -4.50, -1},
                          Case{"STARBUCKS 123", 250, 0}, Case{"PAYMENT THANK YOU", -100, 1},
                          Case{"Payment - Thank you", 100, -1}, Case{"ACME", 5, 0}}) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetAmount(c.amount);
        EXPECT_EQ(t.NeedReverse(), c.vote) << c.payee << " " << c.amount;
    }
}

// ---------------------------------------------------------------------------------------
// TParsedAccount

TEST_F(ModelStateTest, ListIdCountsAccountsInTheListAtCreation)
{
    // ListID's number is the size of ParsedAccounts() once the new account has joined it: a is
    // first (A1) and b second (A2).
    auto *a = new TParsedAccount();
    auto *b = new TParsedAccount();
    EXPECT_EQ(a->ListID(), "A1-0");  // the tests' tick count is 0
    EXPECT_EQ(b->ListID(), "A2-0");
    delete a;
    auto *c = new TParsedAccount();
    // After a is deleted only b remains, so c is again number 2; the ids are not unique over time.
    EXPECT_EQ(c->ListID(), "A2-0");
    // ParsedAccounts() keeps creation order and drops deleted accounts.
    EXPECT_EQ(ParsedAccounts(), (TParsedAccountList{b, c}));
}

TEST_F(ModelStateTest, AccountLabelIdAndQbjName)
{
    struct LabelCase {
        const char *name, *id, *type, *label;
    };
    // Label rules as traced: name and id give "name:id"; id alone gives the id; a name alone gives
    // the name even with a type; a type alone gives the type; nothing at all gives "Default".
    for (const LabelCase &c : {LabelCase{"Checking", "1234", "", "Checking:1234"}, LabelCase{"", "1234", "VISA", "1234"},
                               LabelCase{"Checking", "", "VISA", "Checking"}, LabelCase{"", "", "VISA", "VISA"},
                               LabelCase{"", "", "", "Default"}})
        EXPECT_EQ(TParsedAccount::GetAccountLabel(c.name, c.id, c.type), c.label) << c.label;

    struct IdCase {
        const char *id, *sub, *out;
    };
    // GetAccountID joins id and sub-id with "-" unless they are equal; either one alone stands
    // unchanged.
    for (const IdCase &c : {IdCase{"1234", "1234", "1234"}, IdCase{"1234", "01", "1234-01"}, IdCase{"", "01", "01"},
                            IdCase{"1234", "", "1234"}}) {
        // These accounts are left in ParsedAccounts() for the fixture's shutdown.
        auto *a = new TParsedAccount();
        a->SetAccountID(c.id);
        a->SetSubAccountID(c.sub);
        EXPECT_EQ(a->GetAccountID(), c.out) << c.id << "/" << c.sub;
    }

    auto *q = new TParsedAccount();
    q->SetAccountName("Checking");
    q->SetAccountID("1234");
    EXPECT_EQ(q->AccountLabel(), "Checking:1234");
    q->SetAccountName(QStringLiteral("Ch\u00E8que ab"));
    q->SetAccountID("12x");
    // QBJAccountName upper-cases the name, joins the id with "#" and upper-cases that too: "12x"
    // becomes "12X". The existing remark explains why "è" stays as it is.
    EXPECT_EQ(q->QBJAccountName(), QStringLiteral("CH\u00E8QUE AB#12X"));  // letters a to z only
    q->SetAccountID("");
    EXPECT_EQ(q->QBJAccountName(), QStringLiteral("CH\u00E8QUE AB"));
    q->SetAccountName("");
    q->SetAccountID("id");
    // Without a name, the upper-cased id stands alone, with no "#".
    EXPECT_EQ(q->QBJAccountName(), "ID");
}

TEST(ParsedAccountTypes, TypeFromTextAndTextFromType)
{
    struct Case {
        const char *text;
        int code;
    };
    // GetAccountType parses free text into a code: "Bank Visa" and "Debit" give 1, "american
    // express" gives 2, while "Oth A", "Business Line of Credit" and "" give 0.
    for (const Case &c : {Case{"Debit Card", 1}, Case{"Credit Card", 2}, Case{"Savings", 8}, Case{"Investment Cash", 3},
                          Case{"Bank Visa", 1}, Case{"Oth A", 0}, Case{"Bank", 1}, Case{"CCard", 2}, Case{"Cash", 3},
                          Case{"Invst", 4}, Case{"MasterCard", 2}, Case{"Business Line of Credit", 0},
                          Case{"CREDITLINE", 7}, Case{"Debit", 1}, Case{"american express", 2}, Case{"", 0}})
        EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.code) << c.text;

    const char *texts[] = {"UNKNOWN", "CHEQUING", "CREDITCARD", "CASH", "INVESTMENT", "ASSET", "LIABILITY", "CREDITLINE", "SAVING"};
    const int back[] = {0, 1, 2, 3, 4, 0, 0, 7, 8};
    // For codes 0 to 8, GetAccountRawType's text parses back to the same code, except ASSET and
    // LIABILITY (5, 6), which parse to 0.
    for (int code = 0; code <= 8; ++code) {
        EXPECT_EQ(TParsedAccount::GetAccountRawType(quint8(code)), texts[code]);
        EXPECT_EQ(TParsedAccount::GetAccountType(texts[code]), back[code]) << texts[code];
    }
    // Codes past 8 fall back to "UNKNOWN".
    EXPECT_EQ(TParsedAccount::GetAccountRawType(9), "UNKNOWN");
    EXPECT_EQ(TParsedAccount::GetAccountRawType(255), "UNKNOWN");
}

TEST_F(ModelStateTest, FinalValuesPreferTheUsersOverrides)
{
    auto *a = new TParsedAccount();
    a->SetAccountName("Name");
    a->SetAccountID("1");
    a->SetSubAccountID("2");
    a->SetAccountRawType("VISA");
    a->SetAccountType(2);
    EXPECT_EQ(a->FinalAccountName(), "Name");
    // FinalAccountID returns the stored id "1", not the joined "1-2" from GetAccountID.
    EXPECT_EQ(a->FinalAccountID(), "1");  // the field itself, not GetAccountID
    EXPECT_EQ(a->FinalAccountRawType(), "VISA");
    EXPECT_EQ(a->FinalAccountType(), 2);

    // Target values set by the user take priority over the parsed ones.
    a->SetTargetAccountName("Mine");
    a->SetTargetAccountID("9");
    a->SetTargetAccountRawType("Oth L");
    EXPECT_EQ(a->FinalAccountName(), "Mine");
    EXPECT_EQ(a->FinalAccountID(), "9");
    EXPECT_EQ(a->FinalAccountRawType(), "Oth L");
    // Once a target raw type is set, FinalAccountType no longer answers the stored 2: with "Oth L"
    // it answers 0.
    EXPECT_EQ(a->FinalAccountType(), 0);
}

TEST_F(ModelStateTest, DateRangeOfTheAccountsTransactions)
{
    auto *a = new TParsedAccount();
    // t0 is never dated, so its date stays 0.
    TParsedTransaction t5, t0, t3, later;
    t5.SetDate(5);
    t3.SetDate(3);
    later.SetDate(9);
    // AddTransaction links the transaction as well as listing it, and a second add of the same
    // transaction is ignored.
    a->AddTransaction(&t5);
    a->AddTransaction(&t5);  // once only
    EXPECT_EQ(a->Transactions().size(), 1u);
    EXPECT_EQ(t5.Account(), a);
    a->AddTransaction(&t0);
    a->AddTransaction(&t3);
    a->RefreshMinMaxDate();
    EXPECT_EQ(a->MinDate(), 3);  // the undated one resets the minimum, the next replaces it
    EXPECT_EQ(a->MaxDate(), 5);

    // Removal rebuilds the range from the remaining t5 and t0: 5, then 0.
    a->RemoveTransaction(&t3);  // the last one is now undated
    EXPECT_EQ(a->MinDate(), 0);
    EXPECT_EQ(t3.Account(), a);  // removing leaves the link
    // Removing t0 leaves t5 alone, so the range becomes 5 to 5.
    a->RemoveTransaction(&t0);
    a->RemoveTransaction(&t5);  // list empty: the range stays
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_EQ(a->MinDate(), 5);
    EXPECT_EQ(a->MaxDate(), 5);
    // Adding a transaction only widens the range kept from before: max 9, min still 5.
    a->AddTransaction(&later);  // only widens
    EXPECT_EQ(a->MinDate(), 5);
    EXPECT_EQ(a->MaxDate(), 9);

    // SetDate widens through the link.
    later.SetDate(2);
    EXPECT_EQ(a->MinDate(), 2);
}

TEST_F(ModelStateTest, ApplyBalanceWalksForwardOrBackward)
{
    // first and second are linked by their constructors in that order; the balance walks follow
    // this order.
    auto *a = new TParsedAccount();
    TParsedTransaction first(a), second(a);
    first.SetAmount(-10);
    second.SetAmount(25);
    // The starting balance is given as text and parsed by ApplyBalance.
    a->SetRawBalance("100");

    // Forward walk: each transaction gets the running balance and its amount is applied after it.
    // first gets 100, and second gets 100 + (-10) = 90.
    a->ApplyBalance(true, false);
    EXPECT_EQ(a->Balance(), 100);
    EXPECT_EQ(first.Balance(), 100);
    EXPECT_EQ(second.Balance(), 90);

    // Backward walk from the last: second gets 100, and first gets 100 - 25 = 75.
    a->ApplyBalance(false, false);
    EXPECT_EQ(second.Balance(), 100);
    EXPECT_EQ(first.Balance(), 75);

    // The second argument reverses the amounts' sign: forward, second gets 100 - (-10) = 110.
    a->ApplyBalance(true, true);
    EXPECT_EQ(second.Balance(), 110);

    second.SetRate(2);
    a->ApplyBalance(true, false);
    // Text that does not parse as a number leaves the walk starting from the balance set directly.
    a->SetRawBalance("not a number");
    a->SetBalance(7);
    a->ApplyBalance(false, true);  // starts from the current balance; no rate this way
    EXPECT_EQ(a->Balance(), 7);
    EXPECT_EQ(second.Balance(), 7);
    // Backward with the signs reversed: second gets 7, and first gets 7 + 25 = 32.
    EXPECT_EQ(first.Balance(), 32);
}

TEST_F(ModelStateTest, AssignParentAccountCanPointToItself)
{
    auto *a = new TParsedAccount();
    a->SetAccountName("Main");
    // A parent label that matches the account's own label returns the account itself.
    EXPECT_EQ(a->AssignParentAccount("Main", "f.csv"), a);
    EXPECT_EQ(a->ParentAccount(), a);

    auto *child = new TParsedAccount();
    // An unknown label creates a new account with the given file name, which makes three accounts
    // in all.
    TParsedAccount *parent = child->AssignParentAccount("Nobody", "p.csv");
    EXPECT_EQ(ParsedAccounts().size(), 3u);
    EXPECT_EQ(parent->FileName(), "p.csv");
    delete parent;
    // Deleting the parent clears the child's link to it.
    EXPECT_EQ(child->ParentAccount(), nullptr);  // no link to a destroyed account
}

// ---------------------------------------------------------------------------------------
// Security registry

TEST_F(ModelStateTest, RegisterSecurityByNameSharesOneEntryPerName)
{
    TParsedTransaction first, second, third;
    // The three names differ only in case and in surrounding blanks.
    first.SetSecurityName("Acme Corp");
    second.SetSecurityName(" ACME CORP ");
    second.SetTicker("ACM");
    third.SetSecurityName("acme corp");

    // Registration keys entries by the trimmed, upper-cased name. The first call creates entry "1"
    // with type "INTERNAL" and keeps first's spelling of the name; second adds its ticker to the
    // entry; third, registered after that, copies the ticker back.
    first.RegisterSecurityByName();
    second.RegisterSecurityByName();
    third.RegisterSecurityByName();

    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Key(0), "ACME CORP");
    const TSecurity *s = Securities().Item(0);
    EXPECT_EQ(s->ID, "1");
    EXPECT_EQ(s->TypeID, "INTERNAL");
    EXPECT_EQ(s->Name, "Acme Corp");
    EXPECT_EQ(s->Ticker, "ACM");
    // first registered before any ticker was known, so it keeps an empty one.
    EXPECT_EQ(first.Ticker(), "");
    EXPECT_EQ(third.Ticker(), "ACM");
    for (const TParsedTransaction *t : {&first, &second, &third}) {
        EXPECT_EQ(t->SecurityID(), "1");
        EXPECT_EQ(t->SecurityType(), "INTERNAL");
    }

    TParsedTransaction other;
    other.SetSecurityName("Beta");
    other.RegisterSecurityByName();
    // A new name gets the next number, "2".
    EXPECT_EQ(other.SecurityID(), "2");
}

TEST_F(ModelStateTest, RegisterWithoutNameDoesNothing)
{
    TParsedTransaction t;
    // A name of blanks counts as no name: nothing is registered, and the id and type already set
    // are kept.
    t.SetSecurityName("   ");
    t.SetSecurityID("keep");
    t.SetSecurityType("KEEP");
    t.RegisterSecurityByName();
    EXPECT_FALSE(SecuritiesExist());
    EXPECT_EQ(t.SecurityID(), "keep");
    EXPECT_EQ(t.SecurityType(), "KEEP");

    // With no registry yet, neither lookup changes the transaction.
    t.PopulateSecurityByName();  // no registry yet: nothing
    t.PopulateSecurityById();
    EXPECT_EQ(t.SecurityID(), "keep");
}

TEST_F(ModelStateTest, NumberingContinuesAcrossLoadsUntilShutdown)
{
    TParsedTransaction a, b;
    a.SetSecurityName("One");
    a.RegisterSecurityByName();
    // This lookup takes a registry entry and a number, so "Two" receives "3" and not "2".
    RegisterSecurityLookup("123", "CUSIP", "Other", "");
    b.SetSecurityName("Two");
    b.RegisterSecurityByName();
    EXPECT_EQ(b.SecurityID(), "3");  // counts every entry of the registry

    // Shutdown empties the registry and restarts the numbering, so the same name registers as "1"
    // afterwards.
    ModelShutdown();
    EXPECT_FALSE(SecuritiesExist());
    ModelStartup();
    b.RegisterSecurityByName();
    EXPECT_EQ(b.SecurityID(), "1");
}

TEST_F(ModelStateTest, LookupByIdentifierIgnoresCaseButNeedsTheType)
{
    // The four-argument form takes id, type, name and ticker. Its key is the upper-cased type, ':'
    // and the id, while TypeID keeps the type as given.
    RegisterSecurityLookup("123456789", "cusip", "Acme", "ACM");
    ASSERT_EQ(Securities().Count(), 1);
    EXPECT_EQ(Securities().Key(0), "CUSIP:123456789");
    EXPECT_EQ(Securities().Item(0)->TypeID, "cusip");

    for (const char *type : {"CUSIP", "cusip"}) {
        TParsedTransaction t;
        t.SetSecurityID("123456789");
        t.SetSecurityType(type);
        t.SetNotTouched();
        // Lookup by id ignores the case of the type and fills name and ticker without marking the
        // transaction.
        t.PopulateSecurityById();
        EXPECT_EQ(t.SecurityName(), "Acme") << type;
        EXPECT_EQ(t.Ticker(), "ACM");
        EXPECT_FALSE(t.isTouched());
    }
    TParsedTransaction none;
    none.SetSecurityID("123456789");
    // Without a type no entry matches, so the name stays empty.
    none.PopulateSecurityById();
    EXPECT_EQ(none.SecurityName(), "");

    // An empty type registers as INTERNAL; name and ticker are replaced, also by empty texts.
    RegisterSecurityLookup("7", "", "Seven", "SEV");
    // "internal" reaches the same "INTERNAL:7" key, so no second entry is made; the entry keeps
    // its upper-case TypeID.
    RegisterSecurityLookup("7", "internal", "Seven B", "");
    ASSERT_EQ(Securities().Count(), 2);
    EXPECT_EQ(Securities().Item(1)->TypeID, "INTERNAL");
    EXPECT_EQ(Securities().Item(1)->Name, "Seven B");
    EXPECT_EQ(Securities().Item(1)->Ticker, "");

    // The account fills its transactions by identifier.
    auto *acc = new TParsedAccount();
    TParsedTransaction inAccount(acc);
    inAccount.SetSecurityID("7");
    inAccount.SetSecurityType("INTERNAL");
    // PopulateSecurities runs the id lookup for each transaction linked to the account.
    acc->PopulateSecurities();
    EXPECT_EQ(inAccount.SecurityName(), "Seven B");
}

TEST_F(ModelStateTest, LookupByNameAndPopulateByName)
{
    // The three-argument form takes name, ticker and type, and is keyed by the upper-cased name.
    RegisterSecurityLookup("Acme Corp", "ACM", "CUSIP");
    // Same key: the name is replaced by the latest spelling while the id "1" stays.
    RegisterSecurityLookup("ACME CORP", "", "");
    ASSERT_EQ(Securities().Count(), 1);
    const TSecurity *s = Securities().Item(0);
    EXPECT_EQ(s->ID, "1");
    EXPECT_EQ(s->Name, "ACME CORP");
    EXPECT_EQ(s->Ticker, "ACM");  // an empty ticker keeps the known one
    EXPECT_EQ(s->TypeID, "");     // the given type is stored, also when empty

    TParsedTransaction t;
    t.SetSecurityName(" acme corp");
    t.SetNotTouched();
    // Lookup by name trims and ignores case: " acme corp" matches and gets id and ticker without
    // being marked.
    t.PopulateSecurityByName();
    EXPECT_EQ(t.SecurityID(), "1");
    EXPECT_EQ(t.Ticker(), "ACM");
    EXPECT_FALSE(t.isTouched());

    TParsedTransaction empty;
    empty.SetSecurityID("x");
    empty.SetSecurityType("y");
    // With a registry present, a transaction whose name matches nothing has its id and type
    // cleared; compare 1094, where no registry meant no change.
    empty.PopulateSecurityByName();
    EXPECT_EQ(empty.SecurityID(), "");
    EXPECT_EQ(empty.SecurityType(), "");
}

TEST(ParsedCategory, Defaults)
{
    TParsedCategory c;
    // A category's type starts as "E"; the other fields start empty, zero or false.
    EXPECT_EQ(c.CategoryType(), "E");
    EXPECT_EQ(c.Name(), "");
    EXPECT_EQ(c.Description(), "");
    EXPECT_EQ(c.TaxSchedule(), "");
    EXPECT_EQ(c.Budget(), 0);
    EXPECT_FALSE(c.Tax());
    EXPECT_EQ(c.Row(), 0);
    c.SetTaxSchedule("Sched C");
    EXPECT_EQ(c.TaxSchedule(), "Sched C");
}

// ---------------------------------------------------------------------------------------
// Date range after removals: always the walk over the remaining transactions

TEST_F(ModelStateTest, DateRangeAfterRemovalIsTheWalkOverTheRest)
{
    // Each case links transactions with the given dates, runs act and states the range expected
    // afterwards.
    struct Case {
        const char *name;
        std::vector<double> dates;  // linked in this order
        std::function<void(TParsedAccount &, std::vector<std::unique_ptr<TParsedTransaction>> &)> act;
        double min, max;
    };
    const std::vector<Case> cases = {
        {"dropped last row", {5, 0, 3, 9},
         [](TParsedAccount &, auto &ts) { ts.back().reset(); }, 3, 5},
        {"last row redated, then dropped", {5, 3, 9},
         [](TParsedAccount &, auto &ts) { ts[2]->SetDate(1); ts[2].reset(); }, 3, 5},
        {"inner row redated, then last dropped", {5, 3, 7},
         [](TParsedAccount &, auto &ts) { ts[1]->SetDate(0); ts[2].reset(); }, 0, 5},
        {"inner row dropped", {5, 0, 3, 7},
         [](TParsedAccount &, auto &ts) { ts[1].reset(); }, 3, 7},
        {"removing a stranger still walks", {5, 0},
         [](TParsedAccount &a, auto &) {
             // other widens the range to 9 but is never listed; removing it still rebuilds the
             // range from 5 and 0.
             TParsedTransaction other;
             other.SetDate(9);
             a.UpdateMinMaxDateForTransaction(&other);
             a.RemoveTransaction(&other);
         }, 0, 5},
        {"rows dropped down to one, then added again", {4, 8, 6},
         [](TParsedAccount &a, auto &ts) {
             // Dropping 6 and 8 leaves 4 alone. The added row widens the range to 2, and dropping
             // it walks back to the single 4.
             ts[2].reset();
             ts[1].reset();
             ts.push_back(std::make_unique<TParsedTransaction>(&a));
             ts.back()->SetDate(2);
             ts.back().reset();
         }, 4, 4},
    };
    for (const Case &c : cases) {
        // A nested state restarts the model for each case, so the one account created next is the
        // only one there.
        moxtest::ScopedModelState state;
        auto *a = new TParsedAccount();
        // ts is declared after state, so the transactions are destroyed and unlinked before the
        // model shuts down.
        std::vector<std::unique_ptr<TParsedTransaction>> ts;
        for (double d : c.dates) {
            ts.push_back(std::make_unique<TParsedTransaction>());
            ts.back()->SetDate(d);
            // The fresh account's label is still the default one, so this finds a rather than
            // creating another account.
            ts.back()->AssignAccount(DefaultAccountLabel, "");
            EXPECT_EQ(ts.back()->Account(), a);
        }
        c.act(*a, ts);
        EXPECT_EQ(a->MinDate(), c.min) << c.name;
        EXPECT_EQ(a->MaxDate(), c.max) << c.name;
    }
}

TEST_F(ModelStateTest, EmptyingAListLeavesTheRangeOfOneByOneDestruction)
{
    struct Case {
        std::vector<double> dates;  // in the list's order; the last one is destroyed last
        double min, max;
    };
    // Until one transaction is left each removal walks the rest; the last removal keeps.
    for (const Case &c : {Case{{5, 9, 7}, 7, 7}, Case{{7, 0}, 0, 0}, Case{{5}, 5, 8}}) {
        // A fresh model for each case, as at 1233.
        moxtest::ScopedModelState state;
        auto *a = new TParsedAccount();
        TParsedTransactionList list;
        for (double d : c.dates) {
            auto *t = new TParsedTransaction(a);
            t->SetDate(d);
            list.Add(t);
        }
        if (c.dates.size() == 1)
            list[0]->SetDate(8);  // widens only: 5..8
        list.Clear();
        EXPECT_FALSE(a->HasTransactions());
        EXPECT_EQ(a->MinDate(), c.min) << c.dates.size();
        EXPECT_EQ(a->MaxDate(), c.max) << c.dates.size();
    }
}

TEST_F(ModelStateTest, AddingToAnotherAccountLeavesTheFirstOnesList)
{
    auto *a = new TParsedAccount("a.csv");
    auto *b = new TParsedAccount("b.csv");
    {
        TParsedTransaction t(a);
        // Adding to another account moves the link and takes the transaction off a's list.
        b->AddTransaction(&t);
        EXPECT_EQ(t.Account(), b);
        EXPECT_TRUE(a->Transactions().empty());
        ASSERT_EQ(b->Transactions().size(), 1u);
        a->AddTransaction(&t);  // and back: listed once, by one account
        EXPECT_TRUE(b->Transactions().empty());
        EXPECT_EQ(a->Transactions().size(), 1u);
        // t goes out of scope while listed by b, so its destructor must take it off b's list.
        b->AddTransaction(&t);
    }
    // Nothing names the destroyed transaction any more (sanitizers check the walks).
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_FALSE(b->HasTransactions());
    // Both calls walk a's now-empty list.
    a->ApplyBalance(true, false);
    a->RefreshMinMaxDate();
}

// ---------------------------------------------------------------------------------------
// Per-row work stays constant: a statement can have a million rows

// ---------------------------------------------------------------------------------------
// Texts and dates kept as a mark while they repeat another field

namespace {

// The fields as plain values, each setter storing its own (the cleaning setters clean).
struct PlainTexts {
    // Reference model: each field holds exactly what its setter was given, cleaned where the
    // setter cleans.
    QString memo, rawMemo, payee, rawName, mappedPayee, reference, checkNum, transType;
    rtl::TDate date = 0, settle = 0, trade = 0;
};

// Null and empty QStrings compare equal with ==, so nullness is checked separately; a null input
// must read back null.
bool SameTextAndNullness(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }

// Compares the dates bit for bit, so a stored -0.0 must not read back as 0.0.
bool SameBits(rtl::TDate a, rtl::TDate b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(ParsedTransactionMarks, EveryGetterReadsWhatThePlainFieldsWouldHold)
{
    // The null and empty texts check nullness; "A" and "B" make fields equal or unequal to one
    // another; kMiddleDot checks cleaning.
    const QString texts[] = {QString(), QStringLiteral(""), QStringLiteral("A"), QStringLiteral("B"), kMiddleDot};
    const rtl::TDate dates[] = {0.0, -0.0, 45000.0, 45001.5};
    // Mirrors the cleaning setters: only kMiddleDot changes, to "A-B".
    const auto clean = [](const QString &s) { return s == kMiddleDot ? QStringLiteral("A-B") : s; };
    // A fixed pseudo-random walk over the setters, checking every getter after each step.
    quint32 seed = 12345;
    // next(n) draws from [0, n) with the same linear congruential step as the other tests.
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int run = 0; run < 200; ++run) {
        TParsedTransaction t;
        PlainTexts p;
        for (int step = 0; step < 40; ++step) {
            const QString &s = texts[next(5)];
            const rtl::TDate d = dates[next(4)];
            // 11 operations: 0 to 9 each pick a setter and 10 falls to the trade date.
            const quint32 op = next(11);
            switch (op) {
            case 0: t.SetMemo(s); p.memo = clean(s); break;
            case 1: t.SetRawMemo(s); p.rawMemo = clean(s); break;
            // The model mirrors the coupling shown at 260: SetPayee also overwrites the mapped
            // payee.
            case 2: t.SetPayee(s); p.payee = clean(s); p.mappedPayee = p.payee; break;
            case 3: t.SetRawName(s); p.rawName = clean(s); break;
            case 4: t.SetMappedPayee(s); p.mappedPayee = clean(s); break;
            case 5: t.SetReference(s); p.reference = clean(s); break;
            case 6: t.SetCheckNum(s); p.checkNum = clean(s); break;
            // TransType is a plain setter, so the model stores the raw text.
            case 7: t.SetTransType(s); p.transType = s; break;
            case 8: t.SetDate(d); p.date = d; break;
            case 9: t.SetSettleDate(d); p.settle = d; break;
            default: t.SetTradeDate(d); p.trade = d; break;
            }
            // Every getter is read after every step, so a field that merely repeats another must
            // still read its own value after either one changes.
            const std::pair<QString, QString> pairs[] = {
                {t.Memo(), p.memo},           {t.RawMemo(), p.rawMemo},   {t.Payee(), p.payee},
                {t.RawName(), p.rawName},     {t.MappedPayee(), p.mappedPayee}, {t.Reference(), p.reference},
                {t.CheckNum(), p.checkNum},   {t.TransType(), p.transType},
            };
            // ASSERT stops the test at the first mismatch; the message names the run, step,
            // operation and field index needed to replay it.
            for (size_t k = 0; k < std::size(pairs); ++k)
                ASSERT_TRUE(SameTextAndNullness(pairs[k].first, pairs[k].second))
                    << "run " << run << " step " << step << " op " << op << " field " << k << ": \""
                    << pairs[k].first.toStdString() << "\" instead of \"" << pairs[k].second.toStdString() << '"';
            // Dates are compared with SameBits so that 0.0 and -0.0 are told apart.
            ASSERT_TRUE(SameBits(t.Date(), p.date)) << "run " << run << " step " << step;
            ASSERT_TRUE(SameBits(t.SettleDate(), p.settle)) << "run " << run << " step " << step;
            ASSERT_TRUE(SameBits(t.TradeDate(), p.trade)) << "run " << run << " step " << step;
        }
    }
}

TEST(ParsedTransactionMarks, EnhanceMemoLeavesRawNameMappedPayeeAndRawMemoAsTheyWere)
{
    TParsedTransaction t;
    // RawName and RawMemo start out equal to Payee and Memo.
    t.SetPayee("DEBIT PURCHASE");
    t.SetRawName("DEBIT PURCHASE");
    t.SetMemo("Coffee  Shop");
    t.SetRawMemo("Coffee  Shop");
    // EnhanceMemo replaces the generic payee with the memo and collapses the double blank in both.
    t.EnhanceMemo();
    EXPECT_EQ(t.Payee(), "Coffee Shop");
    EXPECT_EQ(t.Memo(), "Coffee Shop");
    // The fields that repeated payee and memo before the call keep their old values and do not
    // follow the change.
    EXPECT_EQ(t.RawName(), "DEBIT PURCHASE");
    EXPECT_EQ(t.MappedPayee(), "DEBIT PURCHASE");
    EXPECT_EQ(t.RawMemo(), "Coffee  Shop");
}

// An upper bound on the transaction record's size in bytes.
TEST(ParsedTransactionMarks, PlainBankRowStaysCompact)
{
    // The record of a row that fills only the common fields: numbers, links, four texts.
    EXPECT_LE(sizeof(TParsedTransaction), 184u);
}
